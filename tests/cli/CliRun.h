// Runs the built keldora-cli in a folder of its own, as a user would, and keeps what it did.
#pragma once

#include "TestSupport.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace keldora::test {

struct CliResult {
    int exitStatus = -1; // -1 when the program did not exit by itself (a signal, a crash)
    std::string out;
    std::string err;
};

struct CliRunOptions {
    std::string locale = "C"; // LC_ALL; LOCPATH points at the test locales
    std::string stdoutPath;   // standard output goes to this file instead, when given
    std::optional<long> maxFileBytes = std::nullopt; // the file-size limit (RLIMIT_FSIZE)
};

// Runs keldora-cli with the arguments in the folder, in the environment of the test but for the
// locale (TZ is the suite's).
CliResult RunCli(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                 const CliRunOptions& options = {});

} // namespace keldora::test
