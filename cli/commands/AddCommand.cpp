// add NAME DATE: appends a person to the people lists and saves both files.
#include "Commands.h"
#include "DateArgument.h"
#include "DateText.h"
#include "Errors.h"
#include "Help.h"
#include "ListAccess.h"
#include "PeopleLists.h"
#include "SafeText.h"
#include "Translate.h"

#include <cstdio>
#include <memory>

namespace keldora::cli {

namespace {

struct AddOptions {
    std::string name;
    std::string date;
};

// Lists of different lengths (a save cut off between the two files leaves them so) are added to
// as the window adds to them, the name at the end of one and its date at the end of the other:
// the user is told that the two now stand at different positions.
void WarnIfUnpaired(const PeopleLists& lists) {
    if (lists.nameList.size() == lists.dateList.size())
        return;
    const std::string warning =
        Fill(_("Warning: name.txt held %s entries and date.txt %s: the new name and its date text "
               "stand at different positions."),
             {std::to_string(lists.nameList.size() - 1),
              std::to_string(lists.dateList.size() - 1)}) +
        "\n";
    WriteWarning(warning);
}

void RunAdd(const AddOptions& options, std::string& out) {
    const DateReader dates;
    const std::optional<DateValue> date = dates.ReadArgument(options.date);
    if (!date)
        throw EConvertError::InvalidDate(options.date);

    // The lists are read under the save's lock, as they stand then. A folder without either
    // file is a list not begun yet: the first person starts it. When only one of them is there,
    // the other is lost or elsewhere, and pairing the new person against a list that is not
    // complete would mislead: the failure to open it says so instead.
    PeopleLists lists;
    MapListFiles(lists);
    WarnIfNotDurable(lists.AddPerson(options.name, *date));
    WarnIfUnpaired(lists);

    out += Fill(_("Added '%s' with the date text '%s' at position %s"),
                {SafeDisplayText(lists.nameList.back()), SafeDisplayText(lists.dateList.back()),
                 std::to_string(lists.nameList.size() - 1)});
    out += '\n';
}

} // namespace

void AddAddCommand(CLI::App& app, std::string& out) {
    auto options = std::make_shared<AddOptions>();
    CLI::App* command = app.add_subcommand("add", _("Append a person to name.txt and date.txt"));
    command->footer(CommandFooter(
        _("The date is written by the short date format, with a four-digit year. Both files are\n"
          "saved safely: a failed save leaves the old ones as they were. In a folder with\n"
          "neither file, the first person starts a new list. Files of different lengths are\n"
          "added to as the window adds to them, with a warning: the name and its date then\n"
          "stand at different positions.")));
    // A line break would split the entry in two and shift every later name against its date.
    const CLI::Validator oneLine(
        [](std::string& text) {
            return text.find_first_of("\r\n") == std::string::npos
                       ? std::string()
                       : std::string(_("a name cannot hold a line break"));
        },
        "", _("one line"));
    command->add_option("name", options->name, _("The name, stored byte for byte"))
        ->required()
        ->type_name("NAME")
        ->check(oneLine);
    command
        ->add_option("date", options->date,
                     _("The birth date: a date text by the short date format, or YYYY-MM-DD"))
        ->required()
        ->type_name("DATE");
    command->callback([options, &out] { RunAdd(*options, out); });
}

} // namespace keldora::cli
