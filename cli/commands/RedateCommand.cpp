// redate PERSON DATE: puts a new birth date in place of a listed person's.
#include "Commands.h"
#include "DateArgument.h"
#include "DateText.h"
#include "Help.h"
#include "ListAccess.h"
#include "PersonSelection.h"
#include "Translate.h"

#include <memory>

namespace keldora::cli {

namespace {

// Replaces one person's date text and reports the old and the new one. The subcommand is declared
// first, and its callback runs the change once CLI11 has parsed the arguments. The date is read
// before ChangeLists is entered, so a text that is no date throws with the lists untouched. The
// report reaches out only after ChangeLists has returned.
void RunRedate(const PersonSelection& selection, std::string& out) {
    const PersonChoice choice = selection.Choice();
    const DateReader dates;
    const std::optional<DateValue> date = dates.ReadArgument(selection.Value());
    if (!date)
        throw EConvertError::InvalidDate(selection.Value());
    // As add writes it: the short date format with a four-digit year.
    const std::string dateText = FormatDateText(*date, CurrentShortDateFormat(), YearDigits::Four);
    std::string said;
    ChangeLists([&](PeopleLists& lists) {
        const std::size_t position = ChosenPosition(lists, choice);
        // Copied before the change below, since the report quotes the old text. The date list may
        // be the shorter one: with 5 names and 4 dates, position 4 has no date text and is
        // reported as ''.
        const std::string before =
            position < lists.dateList.size() ? std::string(lists.dateList[position]) : "";
        RedatePersonAt(lists, position, dateText);
        said = Fill(_("Changed the date text of '%s' at position %s from '%s' to '%s'"),
                    {Shown(lists.nameList[position]), std::to_string(position), Shown(before),
                     dateText}) +
               "\n";
    });
    out += said;
}

} // namespace

void AddRedateCommand(CLI::App& app, std::string& out) {
    CLI::App* command = app.add_subcommand("redate", _("Give a listed person another birth date"));
    auto selection = std::make_shared<PersonSelection>(*command, "DATE");
    command->footer(ListCommandFooter(
        _("Replaces the date text in date.txt and nothing else. DATE is a date text by the short\n"
          "date format or YYYY-MM-DD; it is written as add writes it, by the short date format\n"
          "with a four-digit year. PERSON is the first listed name equal to it without regard\n"
          "to case; --position N takes the person at N (from 0, as list shows it).\n"
          "\n"
          "Example:\n"
          "  keldora-cli redate Boris 1991-03-02\n"
          "  keldora-cli redate --position 2 11/21/1985")));
    // Copies the shared pointer, so the selection outlives this function; out is held by reference
    // and must outlive the app.
    command->callback([selection, &out] { RunRedate(*selection, out); });
}

} // namespace keldora::cli
