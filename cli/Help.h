// The help text shared by the program and its commands.
#pragma once

#include <string>
#include <string_view>

namespace keldora::cli {

// What a PERSON is, where the lists live and what the exit status means, translated.
std::string CommonHelpText();

// A command's own notes followed by the common help.
std::string CommandFooter(std::string_view notes);

// The same for a command that takes no PERSON (or only a listed one, which it explains itself):
// where the lists live and what the exit status means.
std::string ListCommandFooter(std::string_view notes);

} // namespace keldora::cli
