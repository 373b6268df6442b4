// The whole command line of keldora-cli in one place: the program and every command, as the
// program parses it and as its manual and shell completions are generated from it.
#pragma once

#include <CLI/CLI.hpp>

#include <memory>
#include <string>

namespace keldora::cli {

// The program's command line. A command that runs appends its output to out (see Commands.h),
// which must outlive the app.
std::unique_ptr<CLI::App> MakeApp(std::string& out);

// A usage error of CLI11 in the language of LC_MESSAGES, where it is one the program meets.
std::string TranslatedCliMessage(const std::string& message);

} // namespace keldora::cli
