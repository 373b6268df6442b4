// The manual pages, in roff for man(1): keldora-cli(1) from its command line and examples run
// through it, keldora(1) from the window's description.
#pragma once

#include "CommandModel.h"

#include <string>
#include <vector>

namespace keldora::docs {

struct Example {
    std::vector<std::string> arguments; // after the program's name
    std::string output;                 // what the program wrote
};

struct About {
    std::string summary;                 // one line, as in the desktop entry's Comment
    std::vector<std::string> paragraphs; // the description
};

// The text of a paragraph written for man: backslashes and line-leading dots made harmless.
std::string RoffText(const std::string& text);

std::string CliManual(const CommandLine& line, const std::string& version,
                      const std::vector<Example>& examples, const std::string& examplesLocale);

std::string WindowManual(const About& about, const CommandLine& line, const std::string& version);

} // namespace keldora::docs
