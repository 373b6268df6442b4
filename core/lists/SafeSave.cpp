#include "SafeSave.h"

#include "Errors.h"
#include "FileDescriptor.h"
#include "FileWrites.h"
#include "ListsCommit.h"
#include "Parallel.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <random>
#include <thread>
#include <utility>

namespace keldora {

namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

// The mark of our temporary files: "." + the target's name + this + six characters of mkostemp.
constexpr std::string_view TemporaryMark = ".tmp-";
// A commit's copy of a target's old bytes, where the file system cannot exchange two files: the
// temporary's name with this mark in place of TemporaryMark.
constexpr std::string_view BackupMark = ".old-";
constexpr std::size_t TemporaryRandomPart = 6;

// Whether the kernel's rule for links in sticky, world-writable folders (fs.protected_symlinks)
// lets this user follow the link: elsewhere always; there only a link of the user's own or of
// the folder's owner. Following a planted link would let its owner choose what a save replaces.
bool MayFollow(const fs::path& link, const struct stat& linkInfo) {
    struct stat folder {};
    if (::stat(FolderOf(link).c_str(), &folder) != 0)
        return false;
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return !shared || linkInfo.st_uid == ::geteuid() || linkInfo.st_uid == folder.st_uid;
}

// The file a name finally stands for: the save writes through links, as the kernel would follow
// them; none when a link may not be followed.
std::optional<fs::path> ResolvedTarget(const std::string& fileName) {
    fs::path target = fileName;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return target;
        if (!MayFollow(target, info))
            return std::nullopt;
        std::error_code error;
        const fs::path link = fs::read_symlink(target, error);
        if (error)
            return std::nullopt;
        target = link.is_absolute() ? link : FolderOf(target) / link;
    }
    return std::nullopt; // a loop of links, as the kernel's ELOOP
}

mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// A temporary file written, then flushed, waiting for its rename; removed unless it was renamed.
struct Prepared {
    std::string fileName;
    fs::path target;
    std::string temporary;
    std::optional<FileDescriptor> file; // open until flushed
    std::optional<FileDescriptor> old;  // the file it replaces, open until the renames are done
    bool renamed = false;
};

class PreparedFiles {
public:
    ~PreparedFiles() {
        for (const Prepared& file : files)
            if (!file.renamed && !file.temporary.empty())
                ::unlink(file.temporary.c_str());
    }
    std::vector<Prepared> files;
};

// The new file takes the place of the old one, so it takes its owner and mode too. Only root may
// give a file to another user; a member of the file's group may still give it that group, so that
// the others of the group keep their access. What cannot be kept leaves a new file's defaults.
void TakeOwnerAndMode(int fd, const struct stat* existing, mode_t mode) {
    if (existing && ::fchown(fd, existing->st_uid, existing->st_gid) != 0 &&
        ::fchown(fd, static_cast<uid_t>(-1), existing->st_gid) != 0) {
    }
    // After the owner: a change of owner may clear the set-id bits.
    ::fchmod(fd, mode);
}

// Whether the file may be replaced by a rename in its folder, as far as its own flags and place
// tell: not immutable or append-only, and not a mount point (a file bound onto another).
bool MayReplaceFile(const std::string& target) {
    const FileDescriptor fd(::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    int flags = 0;
    // A file system without these flags has neither.
    if (fd.Get() >= 0 && ::ioctl(fd.Get(), FS_IOC_GETFLAGS, &flags) == 0 &&
        (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)))
        return false;
    struct statx info {};
    return !(::statx(AT_FDCWD, target.c_str(), 0, STATX_BASIC_STATS, &info) == 0 &&
             (info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
             (info.stx_attributes & STATX_ATTR_MOUNT_ROOT));
}

void Prepare(const FileToSave& file, Prepared& prepared) {
    const fs::path& target = prepared.target;
    mode_t mode = NewFileMode();
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists) {
        mode = existing.st_mode & 07777;
        // Held open across the rename, see SaveFilesTogether; only read access is asked for,
        // and where it is refused the rename just takes longer.
        FileDescriptor old(::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
        if (old.Get() >= 0) {
            // Its cached pages serve no one once the new file replaces it, and given back now
            // they are the memory the new file is written into. Left, they are freed only after
            // the save, and the new file takes fresh memory, which is slow where freed memory
            // goes back to a virtual machine's host (a save of a million people 1.8 times
            // slower). Pages in use (a list mapped for the save's own bytes) stay.
            ::posix_fadvise(old.Get(), 0, 0, POSIX_FADV_DONTNEED);
            prepared.old.emplace(std::move(old));
        }
    }

    std::string temporary = (FolderOf(target) / ("." + target.filename().string() +
                                                 std::string(TemporaryMark) + "XXXXXX"))
                                .string();
    FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.Get() < 0)
        throw EFCreateError(file.fileName);
    prepared.temporary = std::move(temporary);
    TakeOwnerAndMode(fd.Get(), exists ? &existing : nullptr, mode);
    for (const std::string_view piece : file.pieces)
        if (!WriteAll(fd.Get(), piece))
            throw EWriteError();
    // The disk starts on this file while the next is written: flushed one after the other, each
    // file's flush waited for the disk alone. Only a start; the flush below is what counts.
    ::sync_file_range(fd.Get(), 0, 0, SYNC_FILE_RANGE_WRITE);
    prepared.file.emplace(std::move(fd));
}

void Flush(Prepared& prepared) {
    if (::fsync(prepared.file->Get()) != 0 || !prepared.file->Close())
        throw EWriteError();
}

// Polled rather than blocking: a blocking flock could only be cut short by a signal. The pause
// grows to a few milliseconds, with some chance in it so that waiters do not move in step.
void TakeLock(int fd, int operation, milliseconds wait) {
    const auto giveUp = steady_clock::now() + wait;
    std::minstd_rand random(static_cast<unsigned>(::getpid()));
    microseconds pause(200);
    for (;;) {
        if (::flock(fd, operation | LOCK_NB) == 0)
            return;
        if (errno != EWOULDBLOCK && errno != EINTR)
            throw ELockError::CannotLock();
        if (steady_clock::now() >= giveUp)
            throw ELockError::Busy(static_cast<long>(duration_cast<seconds>(wait).count()),
                                   operation == LOCK_SH);
        std::this_thread::sleep_for(pause + microseconds(random() % 1000));
        pause = std::min(pause * 2, microseconds(4000));
    }
}

// The record of a commit of these files, their temporaries written and flushed.
CommitRecord RecordOf(const std::vector<Prepared>& files, const std::vector<FileDigest>& old,
                      const std::vector<FileDigest>& saved) {
    CommitRecord record;
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::string backup = files[i].temporary;
        backup.replace(backup.size() - TemporaryRandomPart - TemporaryMark.size(),
                       TemporaryMark.size(), BackupMark);
        record.files.push_back({files[i].fileName, files[i].target.string(), files[i].temporary,
                                std::move(backup), old[i], saved[i]});
    }
    return record;
}

} // namespace

ListsLock::ListsLock(LockMode mode, milliseconds wait)
    : fd_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)), wait_(wait) {
    if (fd_ < 0) {
        if (mode == LockMode::Shared)
            return;
        throw ELockError::CannotLock();
    }
    try {
        TakeLock(fd_, mode == LockMode::Shared ? LOCK_SH : LOCK_EX, wait_);
    } catch (...) {
        ::close(fd_);
        throw;
    }
}

void ListsLock::MakeExclusive() {
    if (fd_ < 0)
        throw ELockError::CannotLock();
    TakeLock(fd_, LOCK_EX, wait_);
}

ListsLock::~ListsLock() {
    if (fd_ >= 0)
        ::close(fd_); // and with it the lock
}

std::string ReplaceableTarget(const std::string& fileName) {
    const std::optional<fs::path> target = ResolvedTarget(fileName);
    if (!target)
        throw EFCreateError(fileName);
    const fs::path folder = FolderOf(*target);
    struct stat folderInfo {};
    struct statvfs fileSystem {};
    if (::stat(folder.c_str(), &folderInfo) != 0 ||
        ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0 ||
        (::statvfs(folder.c_str(), &fileSystem) == 0 && (fileSystem.f_flag & ST_RDONLY)))
        throw EFCreateError(fileName);
    struct stat existing {};
    if (::lstat(target->c_str(), &existing) != 0)
        return target->string();
    const uid_t user = ::geteuid();
    // In a sticky folder only the file's owner, the folder's owner or root may rename over it.
    const bool stickyRefuses = (folderInfo.st_mode & S_ISVTX) && user != 0 &&
                               user != existing.st_uid && user != folderInfo.st_uid;
    if (!S_ISREG(existing.st_mode) || stickyRefuses ||
        ::faccessat(AT_FDCWD, target->c_str(), W_OK, AT_EACCESS) != 0 ||
        !MayReplaceFile(target->string()))
        throw EFCreateError(fileName);
    return target->string();
}

SaveOutcome SaveFilesTogether(const std::vector<FileToSave>& files) {
    const bool commit = files.size() > 1;
    if (commit)
        RecoverInterruptedCommit();
    PreparedFiles prepared;
    prepared.files.resize(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        prepared.files[i].fileName = files[i].fileName;
        prepared.files[i].target = ReplaceableTarget(files[i].fileName);
    }
    // Each file written, then each flushed, on a thread of its own: the flushes wait for the disk
    // at once. All written before any is flushed, and every failure reported in the files' order,
    // as one thread would. The digests a commit records are taken meanwhile.
    std::size_t bytes = 0;
    for (const FileToSave& file : files)
        for (const std::string_view piece : file.pieces)
            bytes += piece.size();
    const bool threads = bytes >= BytesWorthAThread;
    RunAtOnce(
        files.size(), [&](std::size_t i) { Prepare(files[i], prepared.files[i]); }, threads);
    SaveOutcome outcome;
    outcome.saved.resize(files.size());
    std::vector<FileDigest> old(files.size());
    const std::size_t n = files.size();
    // The digests of the new bytes and of what each file holds now, for the commit's record.
    const auto digest = [&](std::size_t i) {
        if (i < n) {
            outcome.saved[i] = DigestOfPieces(files[i].pieces);
            return;
        }
        const FileToSave& file = files[i - n];
        if (file.onDisk)
            old[i - n] = *file.onDisk;
        else if (commit) {
            const std::optional<ListFileSummary> summary =
                SummarizeListFile(prepared.files[i - n].target);
            old[i - n] = summary ? summary->digest : MissingFile;
        }
    };

    if (!commit) {
        // Small files are flushed one after the other as well: a second flush of a few bytes
        // waits for little more than the first one's journal commit (keldora-cli add on five
        // people: 0.96× the wall time and 0.83× the processor time of flushing each on a thread
        // of its own).
        RunAtOnce(
            3 * n,
            [&](std::size_t i) {
                if (i < n)
                    Flush(prepared.files[i]);
                else
                    digest(i - n);
            },
            threads);
        Prepared& file = prepared.files.front();
        if (::rename(file.temporary.c_str(), file.target.c_str()) != 0)
            throw EFCreateError(file.fileName);
        file.renamed = true;
        outcome.durable = SyncFolder(FolderOf(file.target));
        return outcome;
    }

    // The record is written and flushed while the temporaries are, each on a thread of its own
    // however small: the disk then commits them together, one wait instead of two (AddPerson at
    // 100,000 people took 1.5 to 1.8 times writing both files, now 1.25 to 1.4). No target
    // changes before all are on the disk; a crash before that leaves a record whose new bytes
    // are not all at hand, which the next program undoes, the targets holding their old bytes.
    std::optional<CommitRecord> record;
    try {
        RunAtOnce(n + 1, [&](std::size_t i) {
            if (i < n) {
                Flush(prepared.files[i]);
                return;
            }
            RunAtOnce(2 * n, digest, threads);
            CommitRecord made = RecordOf(prepared.files, old, outcome.saved);
            WriteCommitRecord(made);
            record = std::move(made);
        });
    } catch (...) {
        if (record)
            RemoveCommitRecord(); // and the temporaries, by PreparedFiles
        throw;
    }
    std::vector<Replacement> done;
    for (const CommittedFile& file : record->files) {
        try {
            done.push_back(ReplaceCommitted(file));
        } catch (const EFCreateError&) {
            bool undone = true;
            for (std::size_t j = done.size(); j-- > 0;)
                undone = UndoReplacement(record->files[j], done[j]) && undone;
            if (undone)
                RemoveCommitRecord(); // and the temporaries, by PreparedFiles
            else
                // The record and the temporaries stay: the next program finishes the save.
                for (Prepared& kept : prepared.files)
                    kept.renamed = true;
            throw;
        }
    }
    for (Prepared& file : prepared.files)
        file.renamed = true;
    outcome.durable = SyncCommitFolders(*record);
    // The old bytes are let go only now that the new ones are durable; the replaced files were
    // held open till here, so that the kernel frees their blocks only once the save is done.
    for (std::size_t i = 0; i < record->files.size(); ++i) {
        if (done[i] == Replacement::Exchanged)
            ::unlink(record->files[i].temporary.c_str());
        else if (done[i] == Replacement::Linked)
            ::unlink(record->files[i].backup.c_str());
    }
    RemoveCommitRecord();
    return outcome;
}

void RemoveStaleTemporaries(const std::vector<std::string>& fileNames) {
    for (const std::string& fileName : fileNames) {
        const std::optional<fs::path> target = ResolvedTarget(fileName);
        if (!target)
            continue;
        const fs::path folder = FolderOf(*target);
        const std::string base = "." + target->filename().string();
        DIR* listing = ::opendir(folder.c_str());
        if (!listing)
            continue;
        const int folderFd = ::dirfd(listing);
        while (const dirent* entry = ::readdir(listing)) {
            const std::string_view name = entry->d_name;
            const bool ours =
                name.size() == base.size() + TemporaryMark.size() + TemporaryRandomPart &&
                name.starts_with(base) &&
                (name.substr(base.size()).starts_with(TemporaryMark) ||
                 name.substr(base.size()).starts_with(BackupMark));
            if (!ours)
                continue;
            struct stat info {};
            // Only a plain file of this user's: never a link, never another's.
            if (::fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
                !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
                continue;
            ::unlinkat(folderFd, entry->d_name, 0);
        }
        ::closedir(listing);
    }
}

} // namespace keldora
