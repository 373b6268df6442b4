// The safe save of the list files: one writer at a time, each file replaced whole by a flushed
// new one, and the files of one save replaced together or not at all.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace keldora {

// The exclusive advisory lock (flock) that every writer of the lists holds from reading what is
// on disk until its files are renamed into place. It is taken on the current folder itself: the
// folder is never renamed, as the files are (a lock on a file would stay with the old inode the
// rename replaces), it needs no write access and leaves nothing behind, and the kernel releases it
// when its holder ends, however it ends. Waits up to ListsLockWait(), then throws ELockError.
class ListsLock {
public:
    ListsLock();
    ~ListsLock();
    ListsLock(const ListsLock&) = delete;
    ListsLock& operator=(const ListsLock&) = delete;

private:
    int fd_;
};

// How long a writer waits for another to finish: ten seconds, or what tests set.
std::chrono::milliseconds ListsLockWait();
void SetListsLockWait(std::chrono::milliseconds wait);

// One file of a save: its name in the current folder and its new bytes, in pieces.
struct FileToSave {
    std::string fileName;
    std::vector<std::string_view> pieces;
};

// Replaces every file with its new bytes, or none of them. Each is written to a temporary file
// beside its target and flushed; only when all are, they are renamed over their targets in order,
// and their folders flushed. A symbolic link is written through to its target, but only where the
// kernel would follow it for this user (in a sticky, world-writable folder only links of the user
// or of the folder's owner). The new file keeps the old one's mode, its owner where this user may
// give it, and otherwise at least its group.
// Throws EFCreateError(fileName) when a file may not be replaced (nothing written), EWriteError
// when writing or flushing the bytes fails (nothing written) or flushing a folder after the
// renames fails (the files are replaced, but perhaps not yet durably). A save of the lists holds
// their lock; any other file (an export, a chart) is saved the same way without it.
// whileFlushing, when given, runs on a thread of its own while the files are flushed, for work
// that waits for the save but not for the disk; what it throws fails the save, nothing renamed.
void SaveFilesTogether(const std::vector<FileToSave>& files,
                       const std::function<void()>& whileFlushing = {});

// Removes what killed saves left beside these files: temporary files of the save's own name
// pattern that belong to this user. Only under the lock, when no other save is at work.
void RemoveStaleTemporaries(const std::vector<std::string>& fileNames);

} // namespace keldora
