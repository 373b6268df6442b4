// Runs the built keldora-cli in a folder of its own, as a user would, and keeps what it did.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace keldora::test {

// A fresh temporary folder, removed with everything in it at the end.
class CliFolder {
public:
    CliFolder();
    ~CliFolder();
    CliFolder(const CliFolder&) = delete;
    CliFolder& operator=(const CliFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // Writes the file's bytes, or removes the file for nothing.
    void Put(const std::string& name, const std::optional<std::string>& bytes) const;
    // The file's bytes, or nothing when there is no such file.
    std::optional<std::string> Get(const std::string& name) const;

private:
    std::filesystem::path path_;
};

struct CliResult {
    int exitStatus = -1; // -1 when the program did not exit by itself (a signal, a crash)
    std::string out;
    std::string err;
};

struct CliRunOptions {
    std::string locale = "C"; // LC_ALL; LOCPATH points at the test locales for others
    std::string stdoutPath;   // standard output goes to this file instead, when given
};

// Runs keldora-cli with the arguments in the folder, in the environment of the test but for the
// locale variables (TZ is the suite's).
CliResult RunCli(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                 const CliRunOptions& options = {});

} // namespace keldora::test
