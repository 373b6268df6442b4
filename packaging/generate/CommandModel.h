// What the manuals and the shell completions need of a command line, read from the CLI11 app
// that the program itself parses with, so that a new command or option appears in both at once.
#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace keldora::docs {

// What a shell offers for an option's value or an argument.
enum class ValueKind {
    None,   // free text: nothing to offer
    Choice, // one of `choices`
    Person, // a name from name.txt in the current folder
    File,   // a file name
};

struct Argument {
    std::vector<std::string> names; // "-h", "--help"; empty for a positional argument
    std::string typeName;           // "PERSON", "CYCLE"; empty for a flag
    std::string description;
    std::vector<std::string> choices;
    ValueKind kind = ValueKind::None;
    bool required = false;
    bool repeats = false; // a positional argument that takes every remaining word

    bool TakesValue() const { return !typeName.empty(); }
};

struct Command {
    std::string name;
    std::string description;
    std::string notes; // the command's own footer, without the help all commands share
    std::vector<Argument> options;
    std::vector<Argument> positionals;

    // "compat MAIN [PERSON...]"
    std::string Usage(const std::string& program) const;
};

struct CommandLine {
    std::string program;
    std::string description;
    std::string commonHelp; // the program's footer, which every command's footer ends with
    std::vector<Argument> options;
    std::vector<Command> commands;
};

// The type names whose values are persons and files; every other type completes as free text
// unless a validator restricts it to a set.
ValueKind KindOfType(const std::string& typeName);

CommandLine ReadCommandLine(CLI::App& app);

} // namespace keldora::docs
