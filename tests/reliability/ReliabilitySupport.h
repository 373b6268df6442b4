// Helpers for the fault and large-input tests: running code as an ordinary user, running the
// command-line program, a small device that fills up, and measuring a child's peak memory.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace keldora::test {

// The user that tests run as when they run as root: root passes every permission check, so
// read-only files and folders would not be tried at all.
inline constexpr uid_t UnprivilegedUser = 65534; // nobody
inline constexpr gid_t UnprivilegedGroup = 65534;

// How a child process ended: its exit status, or the signal that ended it.
struct ChildEnd {
    int exitStatus = -1; // -1 when ended by a signal
    int signal = 0;
    bool Exited(int status) const { return exitStatus == status; }
};
ChildEnd WaitForChild(pid_t child);

// Ends this child process when its parent ends, so that a test ended from outside (a timeout)
// leaves no child saving or appending forever.
void DieWithParent();

// Gives folder and everything in it to the unprivileged user and becomes that user, when this
// process is root; then DieWithParent. Only for a child process: there is no way back.
void BecomeUnprivileged(const std::filesystem::path& folder);

// Runs body in a child process as the unprivileged user (see BecomeUnprivileged), after an
// optional limit on the size of the files it writes (writes past it fail with EFBIG). The
// child's exit status is body's result; an exception escaping body exits with 100.
ChildEnd RunUnprivileged(const std::filesystem::path& folder, const std::function<int()>& body,
                         std::optional<long> maxFileBytes = std::nullopt);

// The command-line program, when it is part of this build.
std::optional<std::filesystem::path> CliProgram();

struct ProgramRun {
    ChildEnd end;
    std::string out;
    std::string err;
};

// A user to run as, with the groups it belongs to.
struct Identity {
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;
};

struct ProgramOptions {
    bool unprivileged = true;         // as in RunUnprivileged, in the current folder
    std::optional<Identity> as;       // in place of that: this user, changing no file's owner
    std::optional<long> maxFileBytes; // as in RunUnprivileged
    std::vector<std::string> environment{"LC_ALL=C"}; // added to this process's environment
};

// Runs program with args in the current folder and collects its output.
ProgramRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const ProgramOptions& options = {});

// Starts program with args in the current folder, as the unprivileged user, with its output
// thrown away; the caller waits for it (WaitForChild) or ends it.
pid_t StartProgram(const std::filesystem::path& program, const std::vector<std::string>& args);
pid_t StartProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                   const ProgramOptions& options);

// Becomes that user (only in a child process), then DieWithParent.
void BecomeUser(const Identity& identity);

// A tmpfs of the given size mounted on a fresh folder for the length of a test, so that a
// device can be filled up without touching the machine's disks. Mounting needs root and a
// kernel that allows it: Available() is false otherwise and Reason() says why.
class SmallDevice {
public:
    explicit SmallDevice(std::size_t bytes);
    ~SmallDevice();
    SmallDevice(const SmallDevice&) = delete;
    SmallDevice& operator=(const SmallDevice&) = delete;
    bool Available() const { return mounted_; }
    const std::string& Reason() const { return reason_; }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
    bool mounted_ = false;
    std::string reason_;
};

// Fills the device that holds folder with a file until no further byte fits.
void FillDevice(const std::filesystem::path& folder);

// The peak resident memory that body added, measured in a child process: the peak is reset
// when the child starts and read when body has returned; then, in the same child, afterwards
// runs (checks that need the memory body left, not to be counted). Returns nothing if either
// threw or the child did not end normally; what they threw is written to standard error.
std::optional<std::size_t> PeakMemoryAddedBy(
    const std::function<void()>& body, const std::function<void()>& afterwards = [] {});

// All bytes of a file, read in large pieces (the tests read files of many megabytes); empty when
// it cannot be opened.
std::string ReadWholeFile(const std::filesystem::path& file);

// Writes a file of the given size from repeated calls to chunk (each call's text appended until
// the size is reached, the last piece cut), without ever holding the whole file in memory.
void WriteLargeFile(const std::filesystem::path& file, std::size_t size,
                    const std::function<std::string()>& chunk);

} // namespace keldora::test
