#include "ListFile.h"

#include "Errors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>

namespace keldora {

namespace fs = std::filesystem;

namespace {

// Closes the descriptor when the scope ends, whatever way it ends.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int Get() const { return fd_; }
    // Closes now and reports whether the close succeeded (a deferred write error shows here).
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// All bytes from the start to the end of the open file.
std::string ReadAll(int fd, std::size_t sizeHint) {
    std::string bytes;
    // One more byte than the file is said to hold, so that a file that did not grow is read by
    // one call and its end seen by the next.
    bytes.resize(sizeHint + 1);
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size())
            bytes.resize(bytes.size() * 2);
        const ssize_t got = ::read(fd, bytes.data() + used, bytes.size() - used);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw EReadError();
        }
        if (got == 0)
            break;
        used += static_cast<std::size_t>(got);
    }
    bytes.resize(used);
    return bytes;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = ::write(fd, bytes.data(), bytes.size());
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (put == 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

// Bytes gathered before each write: small enough to stay in the cache and be allocated once,
// large enough that a long list takes few system calls.
constexpr std::size_t WriteChunkSize = 64 * 1024;

// Writes the entries as JoinEntries joins them, gathered in chunk (WriteChunkSize bytes), so that
// no copy of the whole file is ever built: with a long list, building that copy cost as much as
// writing and flushing it. Allocates nothing.
bool WriteEntries(int fd, const EntryList& list, std::vector<char>& chunk) {
    char* const begin = chunk.data();
    char* const end = begin + chunk.size();
    char* out = begin;
    const auto flush = [&] {
        const bool written =
            WriteAll(fd, std::string_view(begin, static_cast<std::size_t>(out - begin)));
        out = begin;
        return written;
    };
    for (const auto& entry : list) {
        if (static_cast<std::size_t>(end - out) < entry.size() + 2) {
            if (!flush())
                return false;
            if (entry.size() + 2 > chunk.size()) { // a line longer than the chunk goes as it is
                if (!WriteAll(fd, entry))
                    return false;
                *out++ = '\r';
                *out++ = '\n';
                continue;
            }
        }
        std::memcpy(out, entry.data(), entry.size());
        out += entry.size();
        *out++ = '\r';
        *out++ = '\n';
    }
    return flush();
}

// The file a name finally stands for: symlinks are followed so that saving writes through them.
fs::path ResolvedTarget(const std::string& fileName) {
    fs::path target = fileName;
    std::error_code error;
    for (int hops = 0; hops < 40 && fs::is_symlink(target, error); ++hops) {
        const fs::path link = fs::read_symlink(target, error);
        if (error)
            break;
        target = link.is_absolute() ? link : target.parent_path() / link;
    }
    return target;
}

mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

void SyncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd); // the rename is durable once the folder is; a failure here loses no data
        ::close(fd);
    }
}

} // namespace

void SplitEntriesInto(std::string_view bytes, EntryList& list) {
    bytes = bytes.substr(0, bytes.find('\0'));
    try {
        list.reserve(list.size() + static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
    } catch (const std::exception&) {
        // Only a hint: growing one entry at a time may still succeed.
    }
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        // A plain scan: find_first_of searches its set of two once for every byte, which made
        // this loop most of a start-up's cost with a long list.
        std::size_t stop = pos;
        while (stop < bytes.size() && bytes[stop] != '\r' && bytes[stop] != '\n')
            ++stop;
        try {
            list.emplace_back(bytes.substr(pos, stop - pos));
        } catch (const std::bad_alloc&) {
            throw EOutOfResources();
        } catch (const std::length_error&) {
            throw EOutOfResources();
        }
        pos = stop;
        if (pos < bytes.size() && bytes[pos] == '\r')
            ++pos;
        if (pos < bytes.size() && bytes[pos] == '\n')
            ++pos;
    }
}

EntryList SplitEntries(std::string_view bytes) {
    EntryList list;
    SplitEntriesInto(bytes, list);
    return list;
}

std::string JoinEntries(const EntryList& list) {
    std::size_t size = 0;
    for (const auto& entry : list)
        size += entry.size() + 2;
    std::string bytes;
    bytes.reserve(size);
    for (const auto& entry : list) {
        bytes += entry;
        bytes += "\r\n";
    }
    return bytes;
}

void ReadListFile(const std::string& fileName, EntryList& list) {
    // Non-blocking, so that a FIFO in the file's place cannot hang the program; it is refused below.
    FileDescriptor file(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.Get() < 0)
        throw EFOpenError(fileName);
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode))
        throw EFOpenError(fileName);
    const std::string bytes = ReadAll(file.Get(), static_cast<std::size_t>(info.st_size));
    file.Close();
    list.clear();
    SplitEntriesInto(bytes, list);
}

void WriteListFile(const std::string& fileName, const EntryList& list) {
    const fs::path target = ResolvedTarget(fileName);
    mode_t mode = NewFileMode();
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists) {
        if (!S_ISREG(existing.st_mode) ||
            ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
            throw EFCreateError(fileName);
        mode = existing.st_mode & 07777;
    }

    std::vector<char> chunk(WriteChunkSize);

    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string temporary = (folder / ("." + target.filename().string() + ".tmp-XXXXXX")).string();
    FileDescriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (file.Get() < 0)
        throw EFCreateError(fileName);
    const auto discard = [&] { ::unlink(temporary.c_str()); };

    // The new file takes the place of the old one, so it takes its owner and permissions too;
    // a failure here only means the defaults of a new file.
    if (exists && ::fchown(file.Get(), existing.st_uid, existing.st_gid) != 0) {
    }
    ::fchmod(file.Get(), mode);

    if (!WriteEntries(file.Get(), list, chunk) || ::fsync(file.Get()) != 0 || !file.Close()) {
        discard();
        throw EWriteError();
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        discard();
        throw EFCreateError(fileName);
    }
    SyncFolder(folder);
}

} // namespace keldora
