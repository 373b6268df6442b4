// The commit of several files as one: a small record in the lists' folder, written and flushed
// before any file is replaced, that lets every later program finish or undo a save that was cut
// off between the files.
#pragma once

#include "ListFile.h"

#include <optional>
#include <string>
#include <vector>

namespace keldora {

// The record's name in the lists' folder (the current folder, where the lists' lock is taken).
inline constexpr const char* CommitRecordName = ".keldora-commit";

// One file of a commit: where it goes, where its new bytes wait, where its old bytes are kept
// while the files are replaced, and what both held.
struct CommittedFile {
    std::string fileName;  // as the user names it: name.txt
    std::string target;    // the file it stands for, through links
    std::string temporary; // the new bytes; after an exchange with the target, the old ones
    std::string backup;    // the old bytes, where the file system cannot exchange but can link
    FileDigest oldBytes;   // MissingFile when the target did not exist
    FileDigest newBytes;
};

struct CommitRecord {
    std::vector<CommittedFile> files;
};

// The record as bytes: one field a line, paths in hexadecimal (a path may hold any byte but NUL),
// closed by a checksum of everything before it.
std::string FormatCommitRecord(const CommitRecord& record);
// None when the bytes are not a whole record (cut short by a crash while it was written, before
// any file was replaced) or fail their checksum.
std::optional<CommitRecord> ParseCommitRecord(std::string_view bytes);

// Writes the record beside the lists and flushes it and the folders of the record and of every
// temporary: once this returns, the commit survives a crash. Throws EWriteError (the record
// removed again) when it cannot.
void WriteCommitRecord(const CommitRecord& record);
// Flushes the record's folder and every folder a file of the commit lies in; false when one
// cannot be flushed.
bool SyncCommitFolders(const CommitRecord& record);
// Removes the record; a crash before this is finished by the next program.
void RemoveCommitRecord();

// How one file of a commit was put in place, and so how it is undone.
enum class Replacement {
    Exchanged,   // target and temporary swapped: the temporary holds the old bytes
    Linked,      // the old bytes kept as the backup, the temporary renamed over the target
    Created,     // there was no target: the temporary renamed to it
    Overwritten, // renamed over the target with no copy of the old bytes: cannot be undone
};
// Puts the file's new bytes in place. Throws EFCreateError(fileName) when it cannot; the target
// then is as it was.
Replacement ReplaceCommitted(const CommittedFile& file);
// Puts the old bytes back; false when that cannot be done.
bool UndoReplacement(const CommittedFile& file, Replacement how);

// Finishes or undoes a commit that a crash or a failure left behind, before anything reads or
// writes the lists; the caller holds the lists' lock exclusively. Finishes it (every file new)
// when every new file is still at hand, else undoes it (every file old); either way removes the
// record and every kept copy. When a file holds neither its old nor its new bytes (another
// program changed it since), changes nothing and throws ECommitConflictError.
// Does nothing when there is no record.
void RecoverInterruptedCommit();

// Where a reader finds each file of an interrupted commit as one consistent side (the old one
// where it is at hand, else the new one), for a reader that may not write and so cannot recover.
// None when there is no record; throws ECommitConflictError as RecoverInterruptedCommit.
struct PendingCommit {
    std::string namePath; // where name.txt's bytes of that side are
    std::string datePath;
};
std::optional<PendingCommit> ReadPendingCommit(const std::string& nameFile,
                                               const std::string& dateFile);

// Whether a commit record lies beside the lists.
bool CommitRecordExists();

} // namespace keldora
