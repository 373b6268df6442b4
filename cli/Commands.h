// The commands of keldora-cli. Each adds its subcommand to the program; when the command line
// selects it, it runs and appends everything it shows to out, which the program writes once the
// command has succeeded (a failing command shows nothing but its error).
#pragma once

#include <CLI/CLI.hpp>

#include <stdexcept>
#include <string>
#include <string_view>

namespace keldora::cli {

void AddCompatCommand(CLI::App& app, std::string& out);
void AddListCommand(CLI::App& app, std::string& out);
void AddAddCommand(CLI::App& app, std::string& out);
void AddRankCommand(CLI::App& app, std::string& out);
void AddMatrixCommand(CLI::App& app, std::string& out);
void AddChartCommand(CLI::App& app, std::string& out);
void AddDaysCommand(CLI::App& app, std::string& out);
void AddCheckCommand(CLI::App& app, std::string& out);
void AddRemoveCommand(CLI::App& app, std::string& out);
void AddRenameCommand(CLI::App& app, std::string& out);
void AddRedateCommand(CLI::App& app, std::string& out);
void AddRepairCommand(CLI::App& app, std::string& out);
void AddImportCommand(CLI::App& app, std::string& out);
void AddExportCommand(CLI::App& app, std::string& out);

// A command that has shown its result and still ends with exit status 1 (check finding
// problems, repair that may not mend without being told how): the program writes out, then the
// message on standard error when there is one.
class ShownFailure : public std::runtime_error {
public:
    explicit ShownFailure(const std::string& message = {}) : std::runtime_error(message) {}
};

// Lines for standard error (warnings, the records a command left out), each made safe for the
// terminal as every message is.
void WriteWarning(std::string_view lines);

} // namespace keldora::cli
