// Tab completion scripts for bash, zsh and fish, from the command line's own definition.
// A PERSON completes with the names in name.txt of the current folder; the scripts read that file
// as data and never let a name's text run as shell code.
#pragma once

#include "CommandModel.h"

#include <string>

namespace keldora::docs {

std::string BashCompletion(const CommandLine& line);
std::string ZshCompletion(const CommandLine& line);
std::string FishCompletion(const CommandLine& line);

} // namespace keldora::docs
