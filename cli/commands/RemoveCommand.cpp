// remove PERSON | --position N: takes one person out of both lists.
#include "Commands.h"
#include "Help.h"
#include "ListAccess.h"
#include "PersonSelection.h"
#include "Translate.h"

#include <memory>

namespace keldora::cli {

namespace {

// Takes a person out of both lists and reports what went. The callback left on the subcommand runs
// it after parsing, and the lookup, the report's wording and the removal all happen inside one
// ChangeLists call. An exception from that call leaves out without the report.
void RunRemove(const PersonSelection& selection, std::string& out) {
    const PersonChoice choice = selection.Choice();
    std::string said;
    ChangeLists([&](PeopleLists& lists) {
        const std::size_t position = ChosenPosition(lists, choice);
        // Worded before the removal, because afterwards this position holds the next person or
        // lies past the end. With 5 names and 4 dates, position 4 takes the second wording, as
        // reading dateList[4] would run past the end.
        said = position < lists.dateList.size()
                   ? Fill(_("Removed '%s' with the date text '%s' from position %s"),
                          {Shown(lists.nameList[position]), Shown(lists.dateList[position]),
                           std::to_string(position)})
                   : Fill(_("Removed '%s', who had no date text, from position %s"),
                          {Shown(lists.nameList[position]), std::to_string(position)});
        said += "\n";
        RemovePersonAt(lists, position);
    });
    out += said;
}

} // namespace

void AddRemoveCommand(CLI::App& app, std::string& out) {
    CLI::App* command =
        app.add_subcommand("remove", _("Take a person out of name.txt and date.txt"));
    // No value name is passed here, unlike in redate and rename: the person is all this command
    // needs.
    auto selection = std::make_shared<PersonSelection>(*command);
    command->footer(ListCommandFooter(
        _("Removes the name and its date text at the same position, so that every later person\n"
          "keeps their date; the other entries keep their bytes. PERSON is the first listed\n"
          "name equal to it without regard to case; --position N takes the person at N\n"
          "(from 0, as list shows it), for a later namesake or an empty name.\n"
          "\n"
          "Example:\n"
          "  keldora-cli remove Boris\n"
          "  keldora-cli remove --position 3")));
    command->callback([selection, &out] { RunRemove(*selection, out); });
}

} // namespace keldora::cli
