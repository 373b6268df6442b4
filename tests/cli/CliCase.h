// One row of a command's table: the list files before, the command line, and what must come out:
// output, errors, exit status and the files afterwards, byte for byte.
#pragma once

#include "CliRun.h"

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace keldora::test {

struct Files {
    std::optional<std::string> names; // nothing: no name.txt
    std::optional<std::string> dates; // nothing: no date.txt
};

struct CliCase {
    std::string name;
    Files before;
    std::vector<std::string> arguments;
    int exitStatus;
    std::string out;
    std::string err;
    std::optional<Files> after = std::nullopt; // nothing: both files exactly as before
    // Other files put in the folder first (what import reads), and files expected afterwards
    // (what export writes).
    std::vector<std::pair<std::string, std::string>> inputs = {};
    std::vector<std::pair<std::string, std::string>> outputs = {};
};

inline void PrintTo(const CliCase& cliCase, std::ostream* os) {
    *os << cliCase.name;
}

// Runs the case's command in a fresh folder and checks everything it names.
void CheckCliCase(const CliCase& c);

} // namespace keldora::test
