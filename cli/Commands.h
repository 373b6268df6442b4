// The commands of keldora-cli. Each adds its subcommand to the program; when the command line
// selects it, it runs and appends everything it shows to out, which the program writes once the
// command has succeeded (a failing command shows nothing but its error).
#pragma once

#include <CLI/CLI.hpp>

#include <string>

namespace keldora::cli {

void AddCompatCommand(CLI::App& app, std::string& out);
void AddListCommand(CLI::App& app, std::string& out);
void AddAddCommand(CLI::App& app, std::string& out);
void AddRankCommand(CLI::App& app, std::string& out);
void AddMatrixCommand(CLI::App& app, std::string& out);
void AddChartCommand(CLI::App& app, std::string& out);
void AddDaysCommand(CLI::App& app, std::string& out);

} // namespace keldora::cli
