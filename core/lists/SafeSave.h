// The safe save of the list files: one writer at a time, each file replaced whole by a flushed
// new one, and the files of one save replaced together or not at all.
#pragma once

#include "ListFile.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keldora {

// The advisory lock (flock) of the lists: every writer holds it exclusively from reading what is
// on disk until its files are in place, every reader shared while it reads, so that no reader
// sees one file of a save new and the other old. It is taken on the current folder itself: the
// folder is never renamed, as the files are (a lock on a file would stay with the old inode the
// rename replaces), it needs no write access and leaves nothing behind, and the kernel releases it
// when its holder ends, however it ends. Waits up to wait, then throws ELockError.
// A reader in a folder it may not open reads unlocked, as it always could.
enum class LockMode { Shared, Exclusive };

// How long a program waits for another to finish with the lists.
inline constexpr std::chrono::milliseconds DefaultListsLockWait{10'000};

class ListsLock {
public:
    explicit ListsLock(LockMode mode = LockMode::Exclusive,
                       std::chrono::milliseconds wait = DefaultListsLockWait);
    ~ListsLock();
    ListsLock(const ListsLock&) = delete;
    ListsLock& operator=(const ListsLock&) = delete;

    // From shared to exclusive, waiting as the constructor does; the lock is let go meanwhile,
    // so what was read under the shared lock must be read again.
    void MakeExclusive();

private:
    int fd_;
    std::chrono::milliseconds wait_;
};

// One file of a save: its name in the current folder and its new bytes, in pieces; and, when
// the caller has just read it under the lock, the digest of what the file holds now.
struct FileToSave {
    std::string fileName;
    std::vector<std::string_view> pieces;
    std::optional<FileDigest> onDisk;
};

// What a save that did not fail leaves to tell.
struct SaveOutcome {
    // The digests of the files as saved, in the order given.
    std::vector<FileDigest> saved;
    // False when the folders could not be flushed after the files were replaced: the files hold
    // their new bytes, but a power cut might still bring back the old ones.
    bool durable = true;
};

// Whether this user may replace the file the name stands for, as far as can be known before
// anything is written: a plain file (or none) that may be written, in a folder on a writable
// file system where new files may be made and this user may replace it (the rule of sticky
// folders), not immutable or append-only, and not a mount point. Gives the file it stands for,
// through links, but only where the kernel would follow them for this user (in a sticky,
// world-writable folder only links of the user or of the folder's owner). Throws
// EFCreateError(fileName).
std::string ReplaceableTarget(const std::string& fileName);

// Replaces every file with its new bytes, or none of them. Before anything is written every
// target is checked (ReplaceableTarget). Each is written to a temporary file beside its target
// and flushed. One file is then renamed over its target. Several are committed as one
// (ListsCommit.h): a record of the commit is flushed while the temporaries are, and once all are
// on the disk each temporary is exchanged with its target, so that the old bytes stay at hand; when
// a later file cannot be replaced, the earlier ones are put back and the record removed. Once the
// files are in place the folders are flushed and the old bytes and the record removed. A commit
// that a crash cut off is finished or undone first (RecoverInterruptedCommit). The new file keeps
// the old one's mode, its owner where this user may give it, and otherwise at least its group.
// Throws EFCreateError(fileName) when a file may not be replaced, EWriteError when writing or
// flushing the bytes or the record fails; either way every file is as it was. A failed flush of
// the folders after the files were replaced is no failure: the outcome says so. A save of the
// lists holds their lock; any other file (an export, a chart) is saved the same way without it.
SaveOutcome SaveFilesTogether(const std::vector<FileToSave>& files);

// Removes what killed saves left beside these files: temporary files of the save's own name
// pattern that belong to this user. Only under the lock, when no other save is at work, and
// after RecoverInterruptedCommit, since a commit's record may still need them.
void RemoveStaleTemporaries(const std::vector<std::string>& fileNames);

} // namespace keldora
