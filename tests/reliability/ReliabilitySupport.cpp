#include "ReliabilitySupport.h"

#include <fcntl.h>
#include <grp.h>
#include <malloc.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace keldora::test {

namespace fs = std::filesystem;

namespace {

void LimitFileSize(std::optional<long> maxFileBytes) {
    if (!maxFileBytes)
        return;
    // The signal would end the process; ignored, the write fails with EFBIG instead.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{static_cast<rlim_t>(*maxFileBytes), static_cast<rlim_t>(*maxFileBytes)};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        std::_Exit(102);
}

// The kB figure of one line of /proc/self/status ("VmHWM:", "VmRSS:").
std::size_t StatusKilobytes(const std::string& key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key, 0) == 0)
            return std::strtoull(line.c_str() + key.size(), nullptr, 10);
    return 0;
}

std::vector<char*> ArgumentVector(const fs::path& program, const std::vector<std::string>& args,
                                  std::string& programText) {
    programText = program.string();
    std::vector<char*> argv{programText.data()};
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    return argv;
}

[[noreturn]] void ExecAsChild(const fs::path& program, const std::vector<std::string>& args,
                              const ProgramOptions& options) {
    for (const auto& setting : options.environment)
        ::putenv(::strdup(setting.c_str()));
    LimitFileSize(options.maxFileBytes);
    // The programs ignore the signal themselves: a program that did not would die of it here.
    std::signal(SIGXFSZ, SIG_DFL);
    if (options.as)
        BecomeUser(*options.as);
    else if (options.unprivileged)
        BecomeUnprivileged(fs::current_path());
    std::string programText;
    std::vector<char*> argv = ArgumentVector(program, args, programText);
    ::execv(argv[0], argv.data());
    std::_Exit(127);
}

} // namespace

ChildEnd WaitForChild(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            throw std::runtime_error("waitpid failed");
    ChildEnd end;
    if (WIFEXITED(status))
        end.exitStatus = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        end.signal = WTERMSIG(status);
    return end;
}

void DieWithParent() {
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() == 1)
        std::_Exit(103);
}

void BecomeUnprivileged(const fs::path& folder) {
    if (::geteuid() != 0) {
        DieWithParent();
        return;
    }
    if (::lchown(folder.c_str(), UnprivilegedUser, UnprivilegedGroup) != 0)
        std::_Exit(101);
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (::lchown(entry.path().c_str(), UnprivilegedUser, UnprivilegedGroup) != 0)
            std::_Exit(101);
    if (::setgroups(0, nullptr) != 0 || ::setgid(UnprivilegedGroup) != 0 ||
        ::setuid(UnprivilegedUser) != 0)
        std::_Exit(101);
    DieWithParent(); // after the change of user, which clears the setting
}

void BecomeUser(const Identity& identity) {
    if (::setgroups(identity.groups.size(), identity.groups.data()) != 0 ||
        ::setgid(identity.gid) != 0 || ::setuid(identity.uid) != 0)
        std::_Exit(101);
    DieWithParent();
}

ChildEnd RunUnprivileged(const fs::path& folder, const std::function<int()>& body,
                         std::optional<long> maxFileBytes) {
    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        LimitFileSize(maxFileBytes);
        BecomeUnprivileged(folder);
        int status = 100;
        try {
            status = body();
        } catch (...) {
        }
        std::_Exit(status);
    }
    return WaitForChild(child);
}

namespace {

// Whether the unprivileged user may run the program where it is: every folder on its path must
// let others through (a build under /root, say, does not).
bool OthersMayRun(const fs::path& program) {
    struct stat info {};
    if (::stat(program.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0)
        return false;
    for (fs::path folder = program.parent_path(); !folder.empty(); folder = folder.parent_path()) {
        if (::stat(folder.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0)
            return false;
        if (folder == folder.root_path())
            break;
    }
    return true;
}

// A copy of a program in a temporary folder that everyone may enter, removed at exit.
class ProgramCopy {
public:
    explicit ProgramCopy(const fs::path& program) {
        std::string pattern = (fs::temp_directory_path() / "keldora-program-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        folder_ = pattern;
        fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
        path_ = folder_ / program.filename();
        std::error_code linked;
        fs::create_hard_link(program, path_, linked);
        if (linked)
            fs::copy_file(program, path_);
    }
    ~ProgramCopy() {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path folder_;
    fs::path path_;
};

} // namespace

std::optional<fs::path> CliProgram() {
#ifdef KELDORA_CLI_PROGRAM
    static const fs::path built = KELDORA_CLI_PROGRAM;
    if (::geteuid() != 0 || OthersMayRun(built))
        return built;
    static const ProgramCopy copy(built);
    return copy.Path();
#else
    return std::nullopt;
#endif
}

ProgramRun RunProgram(const fs::path& program, const std::vector<std::string>& args,
                      const ProgramOptions& options) {
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        const int none = ::open("/dev/null", O_RDONLY);
        ::dup2(none, STDIN_FILENO);
        ExecAsChild(program, args, options);
    }
    ::close(out[1]);
    ::close(err[1]);
    ProgramRun run;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* texts[2] = {&run.out, &run.err};
    int open = 2;
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                texts[i]->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    run.end = WaitForChild(child);
    return run;
}

pid_t StartProgram(const fs::path& program, const std::vector<std::string>& args) {
    return StartProgram(program, args, ProgramOptions{});
}

pid_t StartProgram(const fs::path& program, const std::vector<std::string>& args,
                   const ProgramOptions& options) {
    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        const int none = ::open("/dev/null", O_RDWR);
        ::dup2(none, STDIN_FILENO);
        ::dup2(none, STDOUT_FILENO);
        ::dup2(none, STDERR_FILENO);
        ExecAsChild(program, args, options);
    }
    return child;
}

SmallDevice::SmallDevice(std::size_t bytes) {
    std::string pattern = (fs::temp_directory_path() / "keldora-device-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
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
    if (fs::current_path(ignored) == path_)
        fs::current_path(path_.parent_path(), ignored);
    if (mounted_)
        ::umount2(path_.c_str(), MNT_DETACH);
    fs::remove(path_, ignored);
}

void FillDevice(const fs::path& folder) {
    const fs::path filler = folder / "filler";
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot create the filler file");
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, "f", 1) > 0) {
    }
    ::close(fd);
}

std::optional<std::size_t> PeakMemoryAddedBy(const std::function<void()>& body,
                                             const std::function<void()>& afterwards) {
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
        std::ofstream("/proc/self/clear_refs") << "5";
        const std::size_t before = StatusKilobytes("VmRSS:");
        std::size_t added = 0;
        try {
            body();
            const std::size_t peak = StatusKilobytes("VmHWM:");
            added = (peak > before ? peak - before : 0) * 1024;
            afterwards();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            std::_Exit(1);
        } catch (...) {
            std::_Exit(1);
        }
        const bool written = ::write(result[1], &added, sizeof added) == sizeof added;
        std::_Exit(written ? 0 : 1);
    }
    ::close(result[1]);
    std::size_t added = 0;
    const bool read = ::read(result[0], &added, sizeof added) == sizeof added;
    ::close(result[0]);
    const ChildEnd end = WaitForChild(child);
    if (!read || !end.Exited(0))
        return std::nullopt;
    return added;
}

std::string ReadWholeFile(const fs::path& file) {
    std::string bytes;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return bytes;
    std::size_t used = 0;
    for (;;) {
        if (bytes.size() - used < (1u << 20))
            bytes.resize(used + (4u << 20));
        const ssize_t got = ::read(fd, bytes.data() + used, bytes.size() - used);
        if (got <= 0 && !(got < 0 && errno == EINTR))
            break;
        if (got > 0)
            used += static_cast<std::size_t>(got);
    }
    ::close(fd);
    bytes.resize(used);
    return bytes;
}

void WriteLargeFile(const fs::path& file, std::size_t size,
                    const std::function<std::string()>& chunk) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    std::size_t written = 0;
    while (written < size) {
        const std::string piece = chunk();
        const std::size_t take = std::min(piece.size(), size - written);
        out.write(piece.data(), static_cast<std::streamsize>(take));
        written += take;
    }
    if (!out.flush())
        throw std::runtime_error("cannot write " + file.string());
}

} // namespace keldora::test
