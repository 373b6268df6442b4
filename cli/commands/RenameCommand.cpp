// rename PERSON NEW-NAME: puts a new name in place of a listed one.
#include "Commands.h"
#include "Help.h"
#include "ListAccess.h"
#include "PersonSelection.h"
#include "Translate.h"

#include <memory>

namespace keldora::cli {

namespace {

// Replaces one listed name and warns when a lookup by the new name would reach somebody else. The
// new name is checked before ChangeLists is entered, so a refused one never gets as far as the
// lists. Within the change the order matters: the old name is quoted first, then replaced, and
// only then is the new name searched for.
void RunRename(const PersonSelection& selection, std::string& out) {
    const PersonChoice choice = selection.Choice();
    const std::string& newName = selection.Value();
    CheckOneLine(newName);
    std::string said;
    ChangeLists([&](PeopleLists& lists) {
        const std::size_t position = ChosenPosition(lists, choice);
        // Must come before RenamePersonAt, which overwrites the name quoted here.
        said = Fill(_("Renamed '%s' at position %s to '%s'"),
                    {Shown(lists.nameList[position]), std::to_string(position), Shown(newName)}) +
               "\n";
        // The search that follows relies on the new name being in place. Renaming position 4 to
        // Boris while a Boris stands at 1 finds 1, and 1 < 4 adds the note; with no earlier
        // namesake it finds 4 itself and adds none.
        RenamePersonAt(lists, position, newName);
        // Allowed, as add allows it, but a lookup by the name will not reach this person.
        if (const std::ptrdiff_t first = lists.FindName(newName);
            first >= 0 && static_cast<std::size_t>(first) < position)
            said += Fill(_("Note: '%s' stands at position %s too: a lookup by name finds that one"),
                         {Shown(lists.nameList[static_cast<std::size_t>(first)]),
                          std::to_string(first)}) +
                    "\n";
    });
    out += said;
}

} // namespace

void AddRenameCommand(CLI::App& app, std::string& out) {
    CLI::App* command = app.add_subcommand("rename", _("Give a listed person another name"));
    auto selection = std::make_shared<PersonSelection>(*command, "NEW-NAME");
    command->footer(ListCommandFooter(
        _("Replaces the name in name.txt and nothing else: the date text stays, and so do the\n"
          "other entries, byte for byte. The new name is stored as given (blanks and letter\n"
          "case kept). PERSON is the first listed name equal to it without regard to case;\n"
          "--position N takes the person at N (from 0, as list shows it).\n"
          "\n"
          "Example:\n"
          "  keldora-cli rename Borsi Boris\n"
          "  keldora-cli rename --position 4 'Clara Schmidt'")));
    command->callback([selection, &out] { RunRename(*selection, out); });
}

} // namespace keldora::cli
