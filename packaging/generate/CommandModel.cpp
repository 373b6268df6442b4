/*
 * Turns a CLI11 app into plain data that needs no further CLI11 calls: program texts, visible
 * options and one record per visible subcommand. ReadCommandLine drives the walk and hands the app
 * and then each subcommand to ReadOptions, which builds an Argument per option; set validators
 * become choice lists, and type names decide the remaining value kinds. Usage later builds a
 * synopsis from the stored positionals.
 */
#include "CommandModel.h"
#include "Translate.h"

#include <algorithm>

namespace keldora::docs {

namespace {

// CLI11 describes a set validator (CLI::IsMember) as "{a,b,c}".
std::vector<std::string> ChoicesOf(CLI::Option& option) {
    // CLI11 is asked for validators by index until it throws OptionNotFound, so that exception is
    // the normal end of the loop and means no set was found.
    for (int index = 0;; ++index) {
        CLI::Validator* validator = nullptr;
        try {
            validator = option.get_validator(index);
        } catch (const CLI::OptionNotFound&) {
            return {};
        }
        const std::string text = validator->get_description();
        if (text.size() < 2 || text.front() != '{' || text.back() != '}')
            continue;
        std::vector<std::string> choices;
        std::string::size_type begin = 1;
        while (begin < text.size()) {
            // The last item has no comma after it, so the end falls back to the closing brace: in
            // "{a,b}" the items end at 2 and 4, giving "a" and "b".
            const auto end = std::min(text.find(',', begin), text.size() - 1);
            choices.push_back(text.substr(begin, end - begin));
            begin = end + 1;
        }
        return choices;
    }
}

Argument ReadArgument(CLI::Option& option) {
    Argument argument;
    if (!option.get_positional()) {
        for (const std::string& name : option.get_snames())
            argument.names.push_back("-" + name);
        for (const std::string& name : option.get_lnames())
            argument.names.push_back("--" + name);
    }
    // A flag expects no items and keeps an empty typeName, which is what TakesValue tests; the
    // "VALUE" fallback keeps a nameless option from looking like a flag.
    if (option.get_items_expected_max() > 0) {
        // The type name with the validators' descriptions after a colon each.
        const std::string full = option.get_type_name();
        argument.typeName = full.substr(0, full.find(':'));
        if (argument.typeName.empty())
            argument.typeName = "VALUE";
    }
    argument.description = option.get_description();
    argument.choices = ChoicesOf(option);
    // A set of choices wins over the type name, so both must be filled in before this line.
    argument.kind = !argument.choices.empty() ? ValueKind::Choice : KindOfType(argument.typeName);
    argument.required = option.get_required();
    argument.repeats = option.get_positional() &&
                       option.get_items_expected_max() >= CLI::detail::expected_max_vector_size;
    return argument;
}

void ReadOptions(CLI::App& app, std::vector<Argument>& options,
                 std::vector<Argument>* positionals) {
    // Options without a group are hidden from the help, and so from the manual and the shells.
    for (CLI::Option* option : app.get_options()) {
        if (option->get_group().empty())
            continue;
        if (option->get_positional()) {
            // With a null list, positionals are dropped rather than mixed in with the options.
            if (positionals)
                positionals->push_back(ReadArgument(*option));
        } else {
            options.push_back(ReadArgument(*option));
        }
    }
}

} // namespace

ValueKind KindOfType(const std::string& typeName) {
    if (typeName == "PERSON" || typeName == "MAIN")
        return ValueKind::Person;
    if (typeName.find("FILE") != std::string::npos || typeName.find("PATH") != std::string::npos ||
        typeName == "DIR" || typeName == "FOLDER")
        return ValueKind::File;
    return ValueKind::None;
}

// Optional positionals go in brackets with the dots inside, as in "[PERSON...]".
std::string Command::Usage(const std::string& program) const {
    std::string usage = program + " " + name;
    if (!options.empty())
        usage += " [" + std::string(_("OPTIONS")) + "]";
    for (const Argument& positional : positionals) {
        std::string word = positional.typeName + (positional.repeats ? "..." : "");
        usage += " " + (positional.required ? word : "[" + word + "]");
    }
    return usage;
}

CommandLine ReadCommandLine(CLI::App& app) {
    CommandLine line;
    line.program = app.get_name();
    line.description = app.get_description();
    line.commonHelp = app.get_footer();
    ReadOptions(app, line.options, nullptr);
    // The filter makes CLI11 return the declared subcommands; without one it returns those parsed
    // from a command line, and nothing is parsed here.
    for (CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; })) {
        if (sub->get_group().empty())
            continue;
        Command command;
        command.name = sub->get_name();
        command.description = sub->get_description();
        command.notes = sub->get_footer();
        // Every command's footer ends with the common help; the manual shows that once.
        if (!line.commonHelp.empty() && command.notes.size() >= line.commonHelp.size() &&
            command.notes.compare(command.notes.size() - line.commonHelp.size(), std::string::npos,
                                  line.commonHelp) == 0)
            command.notes.resize(command.notes.size() - line.commonHelp.size());
        // Runs after the shared help is cut off, so the blank lines that separated it go too.
        while (!command.notes.empty() && command.notes.back() == '\n')
            command.notes.pop_back();
        ReadOptions(*sub, command.options, &command.positionals);
        line.commands.push_back(std::move(command));
    }
    return line;
}

} // namespace keldora::docs
