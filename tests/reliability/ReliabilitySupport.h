// Helpers for the fault and large-input tests beside the shared ones: the command-line program
// where an ordinary user may run it, a small device that fills up, and a child's peak memory.
#pragma once

#include "TestSupport.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace keldora::test {

// The command-line program, where the unprivileged user may run it.
std::filesystem::path CliProgram();
// A built file (a program, a library), where the unprivileged user may load it: as it is, or a
// copy in a folder that everyone may enter.
std::filesystem::path ForOthers(const std::filesystem::path& built);

// A crash or a failing disk at one call of a program's run, by the call-faults library preloaded
// into it: the at-th counted call (from 1) kills the program, or fails with EIO without being
// done. Only the calls on the folder and the entries in it are counted (with names, only on
// files of those names; with calls, only those calls, by their C library names).
struct CallFault {
    long at = 0;
    bool fail = false;
    std::filesystem::path folder;
    std::vector<std::string> names;
    std::vector<std::string> calls;
};
// Every file in the folder by name, with its bytes: what a failed or recovered save must leave
// as it was.
std::map<std::string, std::string> FolderFiles(const std::filesystem::path& folder);
// Removes every entry of the folder, hidden ones too.
void EmptyFolder(const std::filesystem::path& folder);

// The environment settings that preload the library with the fault, for ProgramOptions.
std::vector<std::string> FaultEnvironment(const CallFault& fault);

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

// Writes a file of the given size from repeated calls to chunk (each call's text appended until
// the size is reached, the last piece cut), without ever holding the whole file in memory.
void WriteLargeFile(const std::filesystem::path& file, std::size_t size,
                    const std::function<std::string()>& chunk);

} // namespace keldora::test
