/*
 * Gives the reliability tests their surroundings: programs that other users can run, settings that
 * inject faults, a small device to fill, memory measurements and large files. CliProgram and
 * FaultEnvironment both get their paths from ForOthers, which keeps the copies it makes until the
 * test program exits. Copying and mounting happen only as root; without it, ForOthers hands back
 * the path it was given and SmallDevice reports a reason. Memory is measured in a forked child,
 * which sends its figure back through a pipe.
 */
#include "ReliabilitySupport.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <stdexcept>

namespace keldora::test {

namespace fs = std::filesystem;

namespace {

// The kB figure of one line of /proc/self/status ("VmHWM:", "VmRSS:").
std::size_t StatusKilobytes(const std::string& key) {
    // A line such as "VmRSS:     1234 kB" gives 1234: strtoull skips the blanks and stops before
    // the unit. Without such a line the result is 0.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key, 0) == 0)
            return std::strtoull(line.c_str() + key.size(), nullptr, 10);
    return 0;
}

// Whether the unprivileged user may run the program where it is: every folder on its path must
// let others through (a build under /root, say, does not).
bool OthersMayRun(const fs::path& program) {
    struct stat info {};
    if (::stat(program.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0)
        return false;
    for (fs::path folder = program.parent_path(); !folder.empty(); folder = folder.parent_path()) {
        if (::stat(folder.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0)
            return false;
        // The root's parent is the root itself, so without this the loop would never end. A
        // relative path ends at the empty path instead.
        if (folder == folder.root_path())
            break;
    }
    return true;
}

// A copy of a program in a temporary folder that everyone may enter, removed at exit.
class ProgramCopy {
public:
    explicit ProgramCopy(const fs::path& program) : folder_(MakeTempFolder("keldora-program")) {
        fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
        path_ = folder_ / program.filename();
        std::error_code linked;
        // A hard link copies no bytes but cannot cross file systems; the error code keeps that
        // failure from throwing, and the file is copied instead.
        fs::create_hard_link(program, path_, linked);
        if (linked)
            fs::copy_file(program, path_);
    }
    ~ProgramCopy() {
        // The error code keeps remove_all from throwing out of a destructor. Removing a hard link
        // leaves the built file in place.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path folder_;
    fs::path path_;
};

} // namespace

fs::path ForOthers(const fs::path& built) {
    if (::geteuid() != 0 || OthersMayRun(built))
        return built;
    // One copy for each built file, shared by later calls. It has to be constructed inside the
    // map: the destructor of a temporary ProgramCopy would remove the folder that the stored one
    // refers to.
    static std::map<fs::path, ProgramCopy> copies;
    return copies.try_emplace(built, built).first->second.Path();
}

fs::path CliProgram() {
    return ForOthers(KELDORA_CLI_PROGRAM);
}

namespace {

// {"read", "write"} gives "read,write", and an empty list an empty text.
std::string Joined(const std::vector<std::string>& items) {
    std::string joined;
    for (const std::string& item : items)
        joined += (joined.empty() ? "" : ",") + item;
    return joined;
}

} // namespace

std::map<std::string, std::string> FolderFiles(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = ReadBytes(entry.path());
    return files;
}

void EmptyFolder(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder))
        fs::remove_all(entry.path());
}

std::vector<std::string> FaultEnvironment(const CallFault& fault) {
    // The sanitizers' run-time asks to come first among the libraries; this one wraps no call of
    // theirs, so it may come before.
    const char* asan = std::getenv("ASAN_OPTIONS");
    // With at = 3 and fail set, the program gets KELDORA_FAULT_AT=3 and KELDORA_FAULT_ACTION=eio.
    // Options already in ASAN_OPTIONS are kept, in front of the added one and parted from it by a
    // colon. The folder is made absolute so that it does not depend on the program's current
    // folder.
    std::vector<std::string> settings{
        "LD_PRELOAD=" + ForOthers(KELDORA_CALL_FAULTS_LIBRARY).string(),
        std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") +
            "verify_asan_link_order=0",
        "KELDORA_FAULT_AT=" + std::to_string(fault.at),
        std::string("KELDORA_FAULT_ACTION=") + (fault.fail ? "eio" : "kill"),
        "KELDORA_FAULT_FOLDER=" + fs::absolute(fault.folder).string()};
    if (!fault.names.empty())
        settings.push_back("KELDORA_FAULT_NAMES=" + Joined(fault.names));
    if (!fault.calls.empty())
        settings.push_back("KELDORA_FAULT_CALLS=" + Joined(fault.calls));
    return settings;
}

// A failed mount does not throw. Path() is then an ordinary folder on the machine's disk, so
// Available() must be checked before anything fills it.
SmallDevice::SmallDevice(std::size_t bytes) : path_(MakeTempFolder("keldora-device")) {
    if (::geteuid() != 0) {
        reason_ = "mounting a small tmpfs needs root";
        return;
    }
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        reason_ = std::string("cannot mount a small tmpfs here: ") + std::strerror(errno);
        return;
    }
    mounted_ = true;
}

SmallDevice::~SmallDevice() {
    std::error_code ignored;
    // Steps out first, so that the process is not left in a folder that no longer exists.
    if (fs::current_path(ignored) == path_)
        fs::current_path(path_.parent_path(), ignored);
    // MNT_DETACH takes the mount out of the tree even while files on it are still open.
    if (mounted_)
        ::umount2(path_.c_str(), MNT_DETACH);
    // Removes only an empty folder: if the device is somehow still mounted, this fails and deletes
    // nothing.
    fs::remove(path_, ignored);
}

void FillDevice(const fs::path& folder) {
    const fs::path filler = folder / "filler";
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot create the filler file");
    const std::string block(4096, 'f');
    // Whole blocks fill most of the space quickly; the single bytes below use up what is left when
    // a block no longer fits. The filler file stays, as removing it would free the space.
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, "f", 1) > 0) {
    }
    ::close(fd);
}

std::optional<std::size_t> PeakMemoryAddedBy(const std::function<void()>& body,
                                             const std::function<void()>& afterwards) {
    // Carries one number from the child to the parent. Close-on-exec keeps the pipe out of
    // programs that body may start.
    int result[2];
    if (::pipe2(result, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        ::close(result[0]);
        // Memory the parent freed but kept would be reused here without showing as more: it
        // goes back first. Then the peak starts afresh from what the child holds now.
        ::malloc_trim(0);
        // Writing 5 resets VmHWM to the present resident size; without it the peak would include
        // what was in use before body.
        std::ofstream("/proc/self/clear_refs") << "5";
        const std::size_t before = StatusKilobytes("VmRSS:");
        std::size_t added = 0;
        try {
            body();
            const std::size_t peak = StatusKilobytes("VmHWM:");
            // From 10000 kB before and a peak of 14096 kB come 4096 * 1024 = 4194304 bytes. A peak
            // below the start counts as 0, since the unsigned subtraction would wrap round.
            added = (peak > before ? peak - before : 0) * 1024;
            afterwards();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            std::_Exit(1);
        } catch (...) {
            std::_Exit(1);
        }
        const bool written = ::write(result[1], &added, sizeof added) == sizeof added;
        // _Exit skips the destructors of static objects, among them the child's copies of
        // ProgramCopy, which would remove folders the parent still uses.
        std::_Exit(written ? 0 : 1);
    }
    ::close(result[1]);
    std::size_t added = 0;
    // The parent has closed its own writing end, so a child that dies without writing makes this
    // return 0 instead of waiting for ever.
    const bool read = ::read(result[0], &added, sizeof added) == sizeof added;
    ::close(result[0]);
    // Done even when the read failed, so that the child is always reaped.
    const ChildEnd end = WaitForChild(child);
    if (!read || !end.Exited(0))
        return std::nullopt;
    return added;
}

void WriteLargeFile(const fs::path& file, std::size_t size,
                    const std::function<std::string()>& chunk) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    std::size_t written = 0;
    // A size of 10 with pieces of 4 bytes writes 4, 4 and 2. An empty piece brings the loop no
    // further, so chunk must not keep returning one.
    while (written < size) {
        const std::string piece = chunk();
        const std::size_t take = std::min(piece.size(), size - written);
        out.write(piece.data(), static_cast<std::streamsize>(take));
        written += take;
    }
    // A stream stays failed after an error, so this one check covers the earlier writes as well as
    // the bytes still buffered.
    if (!out.flush())
        throw std::runtime_error("cannot write " + file.string());
}

} // namespace keldora::test
