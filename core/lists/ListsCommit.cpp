#include "ListsCommit.h"

#include "Errors.h"
#include "FileDescriptor.h"
#include "FileWrites.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>

namespace keldora {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view RecordHeader = "keldora lists commit 1\n";
constexpr std::string_view ChecksumMark = "checksum ";

std::string Hex(std::string_view bytes) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        hex += Digits[byte >> 4];
        hex += Digits[byte & 0xF];
    }
    return hex;
}

std::optional<std::string> FromHex(std::string_view hex) {
    if (hex.size() % 2 != 0)
        return std::nullopt;
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        unsigned value = 0;
        const auto [end, error] = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
        if (error != std::errc() || end != hex.data() + i + 2)
            return std::nullopt;
        bytes += static_cast<char>(value);
    }
    return bytes;
}

std::string FormatDigest(const FileDigest& digest) {
    if (!digest.present)
        return "missing";
    char text[64];
    std::snprintf(text, sizeof text, "%zu %016llx", digest.size,
                  static_cast<unsigned long long>(digest.hash));
    return text;
}

std::optional<FileDigest> ParseDigest(std::string_view text) {
    if (text == "missing")
        return MissingFile;
    const std::size_t space = text.find(' ');
    if (space == std::string_view::npos)
        return std::nullopt;
    FileDigest digest;
    digest.present = true;
    const auto size = std::from_chars(text.data(), text.data() + space, digest.size);
    const auto hash =
        std::from_chars(text.data() + space + 1, text.data() + text.size(), digest.hash, 16);
    if (size.ec != std::errc() || size.ptr != text.data() + space || hash.ec != std::errc() ||
        hash.ptr != text.data() + text.size())
        return std::nullopt;
    return digest;
}

// The next line of bytes, without its LF; none at the end or where a line is cut short.
std::optional<std::string_view> NextLine(std::string_view& bytes) {
    const std::size_t end = bytes.find('\n');
    if (end == std::string_view::npos)
        return std::nullopt;
    const std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(end + 1);
    return line;
}

// The record's folder and every folder a file of the commit lies in, each once.
std::vector<fs::path> FoldersOf(const CommitRecord& record) {
    std::vector<fs::path> folders{"."};
    for (const CommittedFile& file : record.files)
        if (std::find(folders.begin(), folders.end(), FolderOf(file.target)) == folders.end())
            folders.push_back(FolderOf(file.target));
    return folders;
}

// What a file of the commit holds now: MissingFile when there is none. A file that exists but
// cannot be read throws, as the lists' own reads do.
FileDigest DigestAt(const std::string& path) {
    if (path.empty())
        return MissingFile;
    const std::optional<ListFileSummary> summary = SummarizeListFile(path);
    return summary ? summary->digest : MissingFile;
}

bool Exchange(const std::string& a, const std::string& b) {
    return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

// Where each file of a record stands now.
struct FileNow {
    FileDigest target, temporary, backup;
};

std::vector<FileNow> LookAt(const CommitRecord& record) {
    std::vector<FileNow> now;
    for (const CommittedFile& file : record.files)
        now.push_back({DigestAt(file.target), DigestAt(file.temporary), DigestAt(file.backup)});
    return now;
}

// A file may go forward when its new bytes are in place or still wait in the temporary, and
// back when its old bytes are in place or kept in the temporary or the backup (an old file that
// did not exist is brought back by removing the new one).
bool CanGoForward(const CommittedFile& file, const FileNow& now) {
    return now.target == file.newBytes ||
           (now.target == file.oldBytes && now.temporary == file.newBytes);
}
bool CanGoBack(const CommittedFile& file, const FileNow& now) {
    return now.target == file.oldBytes ||
           (now.target == file.newBytes &&
            (!file.oldBytes.present || now.temporary == file.oldBytes ||
             now.backup == file.oldBytes));
}

// Takes a file forward: its new bytes, waiting in the temporary, replace the target.
void GoForward(const CommittedFile& file, const FileNow& now) {
    if (now.target == file.newBytes)
        return;
    ReplaceCommitted(file);
}

// Takes a file back to its old bytes.
void GoBack(const CommittedFile& file, const FileNow& now) {
    if (now.target == file.oldBytes)
        return;
    bool restored = false;
    if (!file.oldBytes.present)
        restored = ::unlink(file.target.c_str()) == 0;
    else if (now.temporary == file.oldBytes)
        restored = Exchange(file.temporary, file.target) ||
                   ::rename(file.temporary.c_str(), file.target.c_str()) == 0;
    else if (now.backup == file.oldBytes)
        restored = ::rename(file.backup.c_str(), file.target.c_str()) == 0;
    if (!restored)
        throw EFCreateError(file.fileName);
}

// Removes what the commit kept beside the files, then the record: the commit is over.
void CleanUp(const CommitRecord& record) {
    for (const CommittedFile& file : record.files) {
        ::unlink(file.temporary.c_str());
        if (!file.backup.empty())
            ::unlink(file.backup.c_str());
    }
    SyncCommitFolders(record);
    RemoveCommitRecord();
}

std::optional<std::string> ReadRecordBytes() {
    const FileDescriptor fd(::open(CommitRecordName, O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (fd.Get() < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        throw EFOpenError(CommitRecordName);
    }
    std::string bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd.Get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw EReadError();
        if (got == 0)
            return bytes;
        // A record names two files: anything this long is not one of ours.
        if (bytes.size() > 1 << 20)
            return std::string();
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

} // namespace

std::string FormatCommitRecord(const CommitRecord& record) {
    std::string bytes(RecordHeader);
    for (const CommittedFile& file : record.files) {
        bytes += "file " + Hex(file.fileName) + '\n';
        bytes += "target " + Hex(file.target) + '\n';
        bytes += "temporary " + Hex(file.temporary) + '\n';
        bytes += "backup " + Hex(file.backup) + '\n';
        bytes += "old " + FormatDigest(file.oldBytes) + '\n';
        bytes += "new " + FormatDigest(file.newBytes) + '\n';
    }
    char checksum[32];
    std::snprintf(checksum, sizeof checksum, "%016llx",
                  static_cast<unsigned long long>(DigestOf(bytes).hash));
    bytes += ChecksumMark;
    bytes += checksum;
    bytes += '\n';
    return bytes;
}

std::optional<CommitRecord> ParseCommitRecord(std::string_view bytes) {
    const std::size_t mark = bytes.rfind(ChecksumMark);
    if (mark == std::string_view::npos || !bytes.starts_with(RecordHeader))
        return std::nullopt;
    char checksum[32];
    std::snprintf(checksum, sizeof checksum, "%016llx",
                  static_cast<unsigned long long>(DigestOf(bytes.substr(0, mark)).hash));
    if (bytes.substr(mark) != std::string(ChecksumMark) + checksum + '\n')
        return std::nullopt;

    std::string_view body = bytes.substr(RecordHeader.size(), mark - RecordHeader.size());
    CommitRecord record;
    while (!body.empty()) {
        CommittedFile file;
        std::string* paths[] = {&file.fileName, &file.target, &file.temporary, &file.backup};
        constexpr std::string_view pathKeys[] = {"file ", "target ", "temporary ", "backup "};
        for (std::size_t i = 0; i < 4; ++i) {
            const std::optional<std::string_view> line = NextLine(body);
            if (!line || !line->starts_with(pathKeys[i]))
                return std::nullopt;
            const std::optional<std::string> path = FromHex(line->substr(pathKeys[i].size()));
            if (!path)
                return std::nullopt;
            *paths[i] = *path;
        }
        FileDigest* digests[] = {&file.oldBytes, &file.newBytes};
        constexpr std::string_view digestKeys[] = {"old ", "new "};
        for (std::size_t i = 0; i < 2; ++i) {
            const std::optional<std::string_view> line = NextLine(body);
            if (!line || !line->starts_with(digestKeys[i]))
                return std::nullopt;
            const std::optional<FileDigest> digest =
                ParseDigest(line->substr(digestKeys[i].size()));
            if (!digest)
                return std::nullopt;
            *digests[i] = *digest;
        }
        if (file.target.empty() || file.temporary.empty() || !file.newBytes.present)
            return std::nullopt;
        record.files.push_back(std::move(file));
    }
    if (record.files.empty())
        return std::nullopt;
    return record;
}

void WriteCommitRecord(const CommitRecord& record) {
    const std::string bytes = FormatCommitRecord(record);
    FileDescriptor fd(
        ::open(CommitRecordName, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (fd.Get() < 0)
        throw EWriteError();
    const bool written = WriteAll(fd.Get(), bytes) && ::fsync(fd.Get()) == 0 && fd.Close();
    // The temporaries' names and the record's must be on the disk before any target changes:
    // recovery needs all three.
    if (!written || !SyncCommitFolders(record)) {
        RemoveCommitRecord();
        throw EWriteError();
    }
}

bool SyncCommitFolders(const CommitRecord& record) {
    bool synced = true;
    for (const fs::path& folder : FoldersOf(record))
        synced = SyncFolder(folder) && synced;
    return synced;
}

void RemoveCommitRecord() {
    // Not flushed: a record that comes back after a power cut finds the files all old or all new,
    // and recovery then only removes it again.
    ::unlink(CommitRecordName);
}

bool CommitRecordExists() {
    struct stat info {};
    return ::lstat(CommitRecordName, &info) == 0;
}

Replacement ReplaceCommitted(const CommittedFile& file) {
    const char* target = file.target.c_str();
    const char* temporary = file.temporary.c_str();
    if (!file.oldBytes.present) {
        if (::rename(temporary, target) != 0)
            throw EFCreateError(file.fileName);
        return Replacement::Created;
    }
    if (Exchange(file.temporary, file.target))
        return Replacement::Exchanged;
    // File systems without the exchange (some network and FUSE ones) say EINVAL; any other
    // refusal would meet a plain rename as well.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        throw EFCreateError(file.fileName);
    if (!file.backup.empty() && ::link(target, file.backup.c_str()) == 0) {
        if (::rename(temporary, target) == 0)
            return Replacement::Linked;
        ::unlink(file.backup.c_str());
        throw EFCreateError(file.fileName);
    }
    if (::rename(temporary, target) != 0)
        throw EFCreateError(file.fileName);
    return Replacement::Overwritten;
}

bool UndoReplacement(const CommittedFile& file, Replacement how) {
    switch (how) {
    case Replacement::Exchanged:
        return Exchange(file.temporary, file.target);
    case Replacement::Linked:
        return ::rename(file.backup.c_str(), file.target.c_str()) == 0;
    case Replacement::Created:
        return ::unlink(file.target.c_str()) == 0;
    case Replacement::Overwritten:
        return false;
    }
    return false;
}

void RecoverInterruptedCommit() {
    const std::optional<std::string> bytes = ReadRecordBytes();
    if (!bytes)
        return;
    const std::optional<CommitRecord> record = ParseCommitRecord(*bytes);
    if (!record) {
        // A record is flushed whole before any target changes: one that is not whole was cut
        // off while it was written, and the files are as they were. The temporaries it would
        // have named are removed as any stale ones are.
        RemoveCommitRecord();
        return;
    }
    const std::vector<FileNow> now = LookAt(*record);
    bool forward = true, back = true;
    for (std::size_t i = 0; i < record->files.size(); ++i) {
        const CommittedFile& file = record->files[i];
        forward = forward && CanGoForward(file, now[i]);
        back = back && CanGoBack(file, now[i]);
        if (!CanGoForward(file, now[i]) && !CanGoBack(file, now[i]))
            throw ECommitConflictError(file.fileName, CommitRecordName);
    }
    if (forward) {
        try {
            for (std::size_t i = 0; i < record->files.size(); ++i)
                GoForward(record->files[i], now[i]);
            CleanUp(*record);
            return;
        } catch (const EFCreateError&) {
            // A file that may not be replaced now: the files go back instead, from where they
            // stand after the attempt.
            if (!back)
                throw;
        }
    }
    if (!back)
        throw ECommitConflictError(record->files.front().fileName, CommitRecordName);
    const std::vector<FileNow> again = LookAt(*record);
    for (std::size_t i = 0; i < record->files.size(); ++i)
        GoBack(record->files[i], again[i]);
    CleanUp(*record);
}

std::optional<PendingCommit> ReadPendingCommit(const std::string& nameFile,
                                               const std::string& dateFile) {
    const std::optional<std::string> bytes = ReadRecordBytes();
    if (!bytes)
        return std::nullopt;
    const std::optional<CommitRecord> record = ParseCommitRecord(*bytes);
    if (!record)
        return std::nullopt; // cut off before any file changed: the files are the old side
    const std::vector<FileNow> now = LookAt(*record);
    // The old side first: the save that never finished is the one not seen.
    for (const bool old : {true, false}) {
        PendingCommit side{nameFile, dateFile};
        bool whole = true;
        for (std::size_t i = 0; i < record->files.size(); ++i) {
            const CommittedFile& file = record->files[i];
            const FileDigest& wanted = old ? file.oldBytes : file.newBytes;
            std::string where;
            if (now[i].target == wanted)
                where = file.target;
            else if (wanted.present && now[i].temporary == wanted)
                where = file.temporary;
            else if (wanted.present && now[i].backup == wanted)
                where = file.backup;
            else {
                whole = false;
                break;
            }
            if (file.fileName == nameFile)
                side.namePath = where;
            else if (file.fileName == dateFile)
                side.datePath = where;
        }
        if (whole)
            return side;
    }
    throw ECommitConflictError(record->files.front().fileName, CommitRecordName);
}

} // namespace keldora
