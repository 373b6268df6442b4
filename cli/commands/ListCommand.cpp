// list: the people lists as loaded, and whether each date text reads.
#include "Birthdays.h"
#include "Commands.h"
#include "Errors.h"
#include "Help.h"
#include "IsoDate.h"
#include "JsonLines.h"
#include "PersonArgument.h"
#include "ShortDateFormat.h"
#include "Table.h"
#include "TablePieces.h"
#include "Translate.h"

#include <memory>

namespace keldora::cli {

namespace {

// Rows ahead of the one being written whose texts are fetched into the caches.
constexpr std::size_t FetchAhead = 16;

// The name and date text some rows ahead, asked for before they are needed, so that the row's own
// reads seldom wait for memory. Always inlined: GCC takes a function that only prefetches for
// one without effects, and drops its calls.
[[gnu::always_inline]] inline void FetchAheadOf(const PeopleLists& lists, std::size_t position) {
    if (position + FetchAhead < lists.nameList.size())
        lists.nameList.PrefetchEntry(position + FetchAhead);
    if (position + FetchAhead < lists.dateList.size())
        lists.dateList.PrefetchEntry(position + FetchAhead);
}

struct ListOptions {
    bool json = false;
};

void RunList(const ListOptions& options, std::string& out) {
    const DateReader dates;
    ListedPeople people;
    const PeopleLists& lists = people.Lists();
    const std::size_t count = lists.nameList.size();

    if (options.json) {
        const bool plainDates = ReadDateTextsArePlainJson();
        WriteInPieces(count, out, [&](std::size_t begin, std::size_t end, std::string& piece) {
            for (std::size_t position = begin; position < end; ++position) {
                FetchAheadOf(lists, position);
                // As ReadListedDate reads it, without its record of copies, as the table's rows
                // below. Past the end of the date list there is no date text.
                const bool listed = position < lists.dateList.size();
                const std::string_view dateText =
                    listed ? lists.dateList[position] : std::string_view();
                JsonLine line(piece);
                line.Integer("position", static_cast<std::int64_t>(position))
                    .Text("name", lists.nameList[position]);
                std::chrono::year_month_day day;
                try {
                    day = dates.ReadDateTextDay(dateText);
                } catch (const EConvertError& error) {
                    if (listed)
                        line.Text("date_text", dateText);
                    else
                        line.Null("date_text");
                    line.Null("date").Text("error", error.what()).End();
                    continue;
                }
                // A text that reads is never the empty one past the end of the date list.
                if (plainDates)
                    line.PlainText("date_text", dateText);
                else
                    line.Text("date_text", dateText);
                line.PlainText("date", IsoDateChars(day).View()).Null("error").End();
            }
        });
        return;
    }

    // The last column is not padded, so only the names and the date texts need measuring.
    Table table({{_("Position"), Align::Right}, {_("Name")}, {_("Date text")}, {_("Reads as")}},
                out);
    if (count > 0)
        table.Measure(0, static_cast<std::int64_t>(count - 1));
    MeasureInPieces(table, count, [&](std::size_t begin, std::size_t end, Table& piece) {
        for (std::size_t position = begin; position < end; ++position) {
            // The first look at most names' bytes: fetched ahead, as for the rows below.
            if (position + FetchAhead < end)
                lists.nameList.PrefetchEntry(position + FetchAhead);
            piece.Measure(1, lists.nameList[position]);
            if (position < lists.dateList.size())
                piece.Measure(2, lists.dateList[position]);
        }
    });
    // A date text that reads holds digits, spaces and the separator only: printable ASCII, shown
    // as it is, when the separator is.
    const char separator = CurrentShortDateFormat().separator;
    const bool readTextsPlain = separator >= ' ' && separator <= '~';
    table.WriteHeader();
    WriteInPieces(count, out, [&](std::size_t begin, std::size_t end, std::string& piece) {
        Table rows = table.WritingTo(piece);
        for (std::size_t position = begin; position < end; ++position) {
            FetchAheadOf(lists, position);
            rows.Add(static_cast<std::int64_t>(position));
            rows.Add(lists.nameList[position]);
            // As ReadListedDate reads it, without its record of copies: a twelfth of the rows'
            // instructions. Past the end of the date list the date text is empty.
            const std::string_view dateText =
                position < lists.dateList.size() ? lists.dateList[position] : std::string_view();
            std::chrono::year_month_day day;
            try {
                day = dates.ReadDateTextDay(dateText);
            } catch (const EConvertError& error) {
                rows.Add(dateText);
                rows.Add(std::string_view(error.what()));
                continue;
            }
            if (readTextsPlain)
                rows.AddPlain(dateText);
            else
                rows.Add(dateText);
            rows.AddPlain(IsoDateChars(day).View());
        }
    });
}

} // namespace

void AddListCommand(CLI::App& app, std::string& out) {
    auto options = std::make_shared<ListOptions>();
    CLI::App* command =
        app.add_subcommand("list", _("Show the people lists and whether each date text reads"));
    command->footer(CommandFooter(
        _("One row per name: its position (from 0), the name, its date text and the date that\n"
          "reads as, or why it does not read (a name past the end of date.txt has no date\n"
          "text).")));
    command->add_flag("--json", options->json,
                      _("One JSON object per line and name: position, name, date_text (null "
                        "past the end of the date list), date (null when it does not read), "
                        "error"));
    command->callback([options, &out] { RunList(*options, out); });
}

} // namespace keldora::cli
