// Preloaded into a program under test (LD_PRELOAD), this library stands in for a crash or a
// failing disk at one chosen point of the program's real run: it counts the program's calls that
// write, flush, close, rename, link or remove files, and at the N-th counted call kills the
// program (SIGKILL: nothing of its own runs after that) or makes that one call fail with EIO
// without doing it. Set by the environment:
//   KELDORA_FAULT_AT      N, from 1
//   KELDORA_FAULT_ACTION  "kill" (the default) or "eio"
//   KELDORA_FAULT_FOLDER  only calls on this folder or on an entry of it count
//   KELDORA_FAULT_NAMES   only calls on files of these names count (comma-separated)
//   KELDORA_FAULT_CALLS   only these calls count (comma-separated; every one of them by default)
// A call on other files (standard output, a pipe, the toolkit's own files) changes nothing in the
// folder, so a crash there leaves the folder as a crash at the next counted call does.
// Built without the sanitizers: the programs load it beside theirs.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

struct Settings {
    long at = 0; // 0: nothing is done to any call
    bool fail = false;
    const char* folder = nullptr;
    struct stat folderInfo {};
    std::string_view names;
    std::string_view calls;
};

std::string_view Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

const Settings& TheSettings() {
    static const Settings settings = [] {
        Settings read;
        if (const char* at = std::getenv("KELDORA_FAULT_AT"))
            read.at = std::strtol(at, nullptr, 10);
        read.fail = Variable("KELDORA_FAULT_ACTION") == "eio";
        read.folder = std::getenv("KELDORA_FAULT_FOLDER");
        if (read.folder && ::stat(read.folder, &read.folderInfo) != 0) {
            std::fprintf(stderr, "call faults: no folder %s\n", read.folder);
            std::_Exit(120);
        }
        read.names = Variable("KELDORA_FAULT_NAMES");
        read.calls = Variable("KELDORA_FAULT_CALLS");
        return read;
    }();
    return settings;
}

bool Listed(std::string_view list, std::string_view item) {
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        if (list.substr(0, comma) == item)
            return true;
        if (comma == std::string_view::npos)
            break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the file at path (from folder fd at) is one whose calls count.
bool PathCounts(int at, const char* path) {
    const Settings& settings = TheSettings();
    const char* slash = std::strrchr(path, '/');
    if (!settings.names.empty() && !Listed(settings.names, slash ? slash + 1 : path))
        return false;
    if (!settings.folder)
        return true;
    char parent[PATH_MAX] = ".";
    if (slash) {
        const std::size_t length = slash == path ? 1 : static_cast<std::size_t>(slash - path);
        if (length >= sizeof parent)
            return false;
        std::memcpy(parent, path, length);
        parent[length] = '\0';
    }
    struct stat info {};
    return ::fstatat(at, parent, &info, 0) == 0 && SameFile(info, settings.folderInfo);
}

// Whether the file open as fd is one whose calls count: the folder itself, or an entry of it.
bool FdCounts(int fd) {
    const Settings& settings = TheSettings();
    if (!settings.folder && settings.names.empty())
        return true;
    struct stat own {};
    if (settings.folder && settings.names.empty() && ::fstat(fd, &own) == 0 &&
        SameFile(own, settings.folderInfo))
        return true;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link, target, sizeof target - 1);
    if (length <= 0 || target[0] != '/') // a pipe, a socket, or no such fd
        return false;
    target[length] = '\0';
    constexpr std::string_view Deleted = " (deleted)";
    if (std::string_view(target).ends_with(Deleted))
        target[static_cast<std::size_t>(length) - Deleted.size()] = '\0';
    return PathCounts(AT_FDCWD, target);
}

std::atomic<long> counted{0};

// Counts the call; true when it is the one to fail. At the one to kill, it does not return.
bool Strike(const char* call, bool onCountedFiles) {
    const Settings& settings = TheSettings();
    if (settings.at <= 0 || !onCountedFiles ||
        (!settings.calls.empty() && !Listed(settings.calls, call)))
        return false;
    if (++counted != settings.at)
        return false;
    if (!settings.fail) {
        ::kill(::getpid(), SIGKILL);
        for (;;)
            ::pause();
    }
    errno = EIO;
    return true;
}

template <class Function> Function Next(const char* name) {
    void* found = ::dlsym(RTLD_NEXT, name);
    if (!found) {
        std::fprintf(stderr, "call faults: no %s to wrap\n", name);
        std::_Exit(121);
    }
    return reinterpret_cast<Function>(found);
}

#define KELDORA_NEXT(name) static const auto next = Next<decltype(&::name)>(#name)

} // namespace

extern "C" {

ssize_t write(int fd, const void* bytes, size_t count) {
    KELDORA_NEXT(write);
    return Strike("write", FdCounts(fd)) ? -1 : next(fd, bytes, count);
}

ssize_t writev(int fd, const struct iovec* pieces, int count) {
    KELDORA_NEXT(writev);
    return Strike("writev", FdCounts(fd)) ? -1 : next(fd, pieces, count);
}

ssize_t pwrite(int fd, const void* bytes, size_t count, off_t offset) {
    KELDORA_NEXT(pwrite);
    return Strike("pwrite", FdCounts(fd)) ? -1 : next(fd, bytes, count, offset);
}

ssize_t pwrite64(int fd, const void* bytes, size_t count, off64_t offset) {
    KELDORA_NEXT(pwrite64);
    return Strike("pwrite64", FdCounts(fd)) ? -1 : next(fd, bytes, count, offset);
}

int fsync(int fd) {
    KELDORA_NEXT(fsync);
    return Strike("fsync", FdCounts(fd)) ? -1 : next(fd);
}

int fdatasync(int fd) {
    KELDORA_NEXT(fdatasync);
    return Strike("fdatasync", FdCounts(fd)) ? -1 : next(fd);
}

int close(int fd) {
    KELDORA_NEXT(close);
    return Strike("close", FdCounts(fd)) ? -1 : next(fd);
}

int rename(const char* from, const char* to) noexcept {
    KELDORA_NEXT(rename);
    return Strike("rename", PathCounts(AT_FDCWD, from) || PathCounts(AT_FDCWD, to))
               ? -1
               : next(from, to);
}

int renameat(int fromAt, const char* from, int toAt, const char* to) noexcept {
    KELDORA_NEXT(renameat);
    return Strike("renameat", PathCounts(fromAt, from) || PathCounts(toAt, to))
               ? -1
               : next(fromAt, from, toAt, to);
}

int renameat2(int fromAt, const char* from, int toAt, const char* to, unsigned flags) noexcept {
    KELDORA_NEXT(renameat2);
    return Strike("renameat2", PathCounts(fromAt, from) || PathCounts(toAt, to))
               ? -1
               : next(fromAt, from, toAt, to, flags);
}

int link(const char* from, const char* to) noexcept {
    KELDORA_NEXT(link);
    return Strike("link", PathCounts(AT_FDCWD, from) || PathCounts(AT_FDCWD, to)) ? -1
                                                                                  : next(from, to);
}

int linkat(int fromAt, const char* from, int toAt, const char* to, int flags) noexcept {
    KELDORA_NEXT(linkat);
    return Strike("linkat", PathCounts(fromAt, from) || PathCounts(toAt, to))
               ? -1
               : next(fromAt, from, toAt, to, flags);
}

int unlink(const char* path) noexcept {
    KELDORA_NEXT(unlink);
    return Strike("unlink", PathCounts(AT_FDCWD, path)) ? -1 : next(path);
}

int unlinkat(int at, const char* path, int flags) noexcept {
    KELDORA_NEXT(unlinkat);
    return Strike("unlinkat", PathCounts(at, path)) ? -1 : next(at, path, flags);
}

// The calls a program may make through syscall() where the C library's wrapper is missing or
// new: the renames and the flushes, counted under the wrapper's name.
long syscall(long number, ...) noexcept {
    KELDORA_NEXT(syscall);
    va_list list;
    va_start(list, number);
    long args[6];
    for (long& arg : args)
        arg = va_arg(list, long);
    va_end(list);
    const auto text = [&](int i) { return reinterpret_cast<const char*>(args[i]); };
    const auto fd = [&](int i) { return static_cast<int>(args[i]); };
    bool fails = false;
    if (number == SYS_renameat2)
        fails = Strike("renameat2", PathCounts(fd(0), text(1)) || PathCounts(fd(2), text(3)));
    else if (number == SYS_renameat)
        fails = Strike("renameat", PathCounts(fd(0), text(1)) || PathCounts(fd(2), text(3)));
#ifdef SYS_rename
    else if (number == SYS_rename)
        fails = Strike("rename", PathCounts(AT_FDCWD, text(0)) || PathCounts(AT_FDCWD, text(1)));
#endif
    else if (number == SYS_fsync)
        fails = Strike("fsync", FdCounts(fd(0)));
    else if (number == SYS_fdatasync)
        fails = Strike("fdatasync", FdCounts(fd(0)));
    return fails ? -1 : next(number, args[0], args[1], args[2], args[3], args[4], args[5]);
}

} // extern "C"
