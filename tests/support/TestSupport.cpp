/*
 * Gives tests a throwaway current folder and forked children whose exit status or signal comes
 * back as a ChildEnd. A child that is to run a program sets its standard files first, then folder,
 * environment, file size limit and user, and then calls exec. Where these steps detect a failure
 * they leave by _Exit with 101 to 105, or 127 for exec, so the parent sees a status. The current
 * folder and the locale belong to the whole process, so the objects that change them must be
 * nested, not interleaved.
 */
#include "TestSupport.h"

#include "DateValue.h"
#include "ShortDateFormat.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace keldora::test {

namespace fs = std::filesystem;

fs::path MakeTempFolder(std::string_view prefix) {
    // mkdtemp overwrites the six X in place, so the string must be writable and afterwards holds
    // the real path.
    std::string pattern = (fs::temp_directory_path() / prefix).string() + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}

TempFolder::TempFolder(std::string_view prefix)
    : path_(MakeTempFolder(prefix)), previous_(fs::current_path()) {
    fs::current_path(path_);
}

TempFolder::~TempFolder() {
    // Errors are dropped because a destructor must not throw; the old folder is made current again
    // before this one is removed.
    std::error_code ignored;
    fs::current_path(previous_, ignored);
    fs::remove_all(path_, ignored);
}

void TempFolder::Put(const std::string& name, const std::optional<std::string>& bytes) const {
    if (bytes)
        WriteBytes(path_ / name, *bytes);
    else
        fs::remove(path_ / name);
}

namespace {

std::optional<std::string> ReadIfAny(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string bytes;
    std::size_t used = 0;
    for (;;) {
        // The first pass takes 65536, since twice zero is zero; with under 4096 bytes left there
        // it grows to 131072. Room must remain for each read, as a read of zero bytes would look
        // like the end of the file.
        if (bytes.size() - used < 4096) // doubling: a file of many megabytes in few reads
            bytes.resize(std::max<std::size_t>(65536, 2 * bytes.size()));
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

} // namespace

std::optional<std::string> TempFolder::Get(const std::string& name) const {
    return ReadIfAny(path_ / name);
}

std::string ReadBytes(const fs::path& file) {
    return ReadIfAny(file).value_or(std::string());
}

void WriteBytes(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream buffers, so a full disk may show only when the bytes are flushed; left to the
    // destructor, that failure would be silent.
    if (!out.flush())
        throw std::runtime_error("cannot write " + file.string());
}

std::string FolderListing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // The directory iterator gives names in no set order, and listings are compared as text.
    std::sort(names.begin(), names.end());
    std::string listing;
    for (const auto& name : names)
        listing += name + '\n';
    return listing;
}

ChildEnd WaitForChild(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            throw std::runtime_error("waitpid failed");
    // A signal leaves exitStatus at -1, so Exited is false for any real status.
    ChildEnd end;
    if (WIFEXITED(status))
        end.exitStatus = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        end.signal = WTERMSIG(status);
    return end;
}

void DieWithParent() {
    // The parent may have ended before prctl took effect, and then no signal would ever come; a
    // parent id of 1 shows that the child was already orphaned.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() == 1)
        std::_Exit(103);
}

void BecomeUnprivileged(const fs::path& folder) {
    if (::geteuid() != 0) {
        DieWithParent();
        return;
    }
    // lchown changes a symbolic link itself, so a link's target outside the folder keeps its
    // owner.
    if (::lchown(folder.c_str(), UnprivilegedUser, UnprivilegedGroup) != 0)
        std::_Exit(101);
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (::lchown(entry.path().c_str(), UnprivilegedUser, UnprivilegedGroup) != 0)
            std::_Exit(101);
    // Groups go first and the user last: once the user has changed, the process has no right to
    // change its groups.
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

namespace {

void LimitFileSize(std::optional<long> maxFileBytes) {
    if (!maxFileBytes)
        return;
    // The signal would end the process; ignored, the write fails with EFBIG instead.
    std::signal(SIGXFSZ, SIG_IGN);
    // The hard limit is lowered too, so an unprivileged child cannot raise it again.
    const rlimit limit{static_cast<rlim_t>(*maxFileBytes), static_cast<rlim_t>(*maxFileBytes)};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        std::_Exit(102);
}

pid_t Fork() {
    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    return child;
}

// A failed open passed in as -1 makes dup2 fail, so callers need not check it. The copy does not
// inherit close-on-exec and so outlives exec.
void Redirect(int fd, int to) {
    if (::dup2(to, fd) < 0)
        std::_Exit(104);
}

// In the child: the standard files are set; the rest of the options, then the program.
[[noreturn]] void ExecAsChild(const fs::path& program, const std::vector<std::string>& args,
                              const ProgramOptions& options) {
    // This comes before the change of user, which gives away the current folder; a relative
    // program path is also resolved from here.
    if (!options.folder.empty() && ::chdir(options.folder.c_str()) != 0)
        std::_Exit(105);
    // putenv keeps the pointer it is given, hence a copy that is not freed.
    for (const auto& setting : options.environment)
        ::putenv(::strdup(setting.c_str()));
    // This ignores SIGXFSZ, and an ignored signal stays ignored across exec, so the default is put
    // back next.
    LimitFileSize(options.maxFileBytes);
    // The programs ignore the signal themselves: a program that did not would die of it here.
    std::signal(SIGXFSZ, SIG_DFL);
    if (options.as)
        BecomeUser(*options.as);
    else if (options.unprivileged)
        BecomeUnprivileged(fs::current_path());
    std::vector<std::string> texts{program.string()};
    texts.insert(texts.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // Pointers are taken only once texts is complete, because growing it could move the strings.
    for (std::string& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    std::_Exit(127);
}

// Reads both pipes to their ends together, so that neither fills while the other is awaited.
void ReadBoth(int outFd, int errFd, std::string& out, std::string& err) {
    std::array<pollfd, 2> fds{pollfd{outFd, POLLIN, 0}, pollfd{errFd, POLLIN, 0}};
    const std::array<std::string*, 2> into{&out, &err};
    int open = 2;
    while (open > 0) {
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error("poll failed");
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            // A finished pipe has descriptor -1, which poll skips. A hang-up without data also
            // passes this test, and the read then returns 0 and closes the pipe.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[65536];
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                into[i]->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

} // namespace

ChildEnd RunInChild(const std::function<int()>& body, const ChildOptions& options) {
    const pid_t child = Fork();
    if (child == 0) {
        LimitFileSize(options.maxFileBytes);
        if (options.unprivileged)
            BecomeUnprivileged(fs::current_path());
        int status = 100;
        try {
            status = body();
        } catch (...) {
        }
        // _Exit runs no destructors or exit handlers, so the child neither removes the parent's
        // temporary folder nor flushes output buffered before the fork. The parent sees only the
        // low eight bits: 256 would read as 0.
        std::_Exit(status);
    }
    return WaitForChild(child);
}

ProgramRun RunProgram(const fs::path& program, const std::vector<std::string>& args,
                      const ProgramOptions& options) {
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t child = Fork();
    if (child == 0) {
        Redirect(STDIN_FILENO, ::open("/dev/null", O_RDONLY));
        if (options.stdoutPath.empty())
            Redirect(STDOUT_FILENO, out[1]);
        else
            Redirect(STDOUT_FILENO, ::open(options.stdoutPath.c_str(), O_WRONLY));
        Redirect(STDERR_FILENO, err[1]);
        ExecAsChild(program, args, options);
    }
    ::close(out[1]);
    ::close(err[1]);
    ProgramRun run;
    // The ends arrive only when no write end is open, hence the two closes above. Waiting first
    // could hang, with the child blocked on a full pipe.
    ReadBoth(out[0], err[0], run.out, run.err);
    run.end = WaitForChild(child);
    return run;
}

// Returns without knowing whether the program started; a failed setup shows only in the status
// WaitForChild gives.
pid_t StartProgram(const fs::path& program, const std::vector<std::string>& args,
                   const ProgramOptions& options) {
    const pid_t child = Fork();
    if (child == 0) {
        const int none = ::open("/dev/null", O_RDWR);
        Redirect(STDIN_FILENO, none);
        Redirect(STDOUT_FILENO, none);
        Redirect(STDERR_FILENO, none);
        ExecAsChild(program, args, options);
    }
    return child;
}

std::string TestLocalePath() {
    return std::string("LOCPATH=") + KELDORA_TEST_LOCPATH;
}

LocaleScope::LocaleScope(const std::string& name) {
    if (name != "C")
        ::setenv("LOCPATH", KELDORA_TEST_LOCPATH, 1);
    // LOCPATH has to be set by now, as setlocale searches it. On failure the locale is unchanged,
    // and no destructor will run.
    if (std::setlocale(LC_ALL, name.c_str()) == nullptr)
        throw std::runtime_error("locale not available: " + name);
    ReadShortDateFormat();
}

LocaleScope::~LocaleScope() {
    std::setlocale(LC_ALL, "C");
    ReadShortDateFormat();
}

double Day(int year, unsigned month, unsigned day) {
    return EncodeDateValue(std::chrono::year{year} / std::chrono::month{month} /
                           std::chrono::day{day});
}

std::string IsoDateText(std::chrono::sys_days day) {
    const std::chrono::year_month_day date{day};
    // Ten characters and the terminator need 11 bytes; even year -32767 needs only 13.
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

} // namespace keldora::test
