// The person a list command changes: a listed name (PERSON) or --position N, and the new value
// that some commands take after it.
#pragma once

#include "ListChanges.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <vector>

namespace keldora::cli {

// Adds "PERSON [VALUE]" and --position N to the command: either PERSON or --position N, then the
// value when valueName is given (rename PERSON NEW-NAME, rename --position 3 NEW-NAME).
class PersonSelection {
public:
    PersonSelection(CLI::App& command, std::string valueName = {});
    // What the command line chose, once it is parsed.
    PersonChoice Choice() const;
    const std::string& Value() const;

private:
    struct Words {
        std::vector<std::string> words;
        std::size_t position = 0;
        bool byPosition = false;
        std::string valueName;
    };
    std::shared_ptr<Words> words_ = std::make_shared<Words>();
};

// Refuses a name with a line break: it would split the entry in two and shift every later name
// against its date.
void CheckOneLine(const std::string& name);

} // namespace keldora::cli
