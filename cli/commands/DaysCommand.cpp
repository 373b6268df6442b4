// days PERSON PERSON: each day's state of every cycle for both, and the days they share.
#include "Commands.h"
#include "Comparison.h"
#include "Curves.h"
#include "DayRange.h"
#include "Help.h"
#include "JsonLines.h"
#include "PersonArgument.h"
#include "Table.h"
#include "Translate.h"
#include "Utf8.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>

namespace keldora::cli {

namespace {

// Works out the cycles of two persons over a range of days and appends them to out as a table,
// JSON lines or an iCalendar file. AddDaysCommand binds the arguments to a shared DaysOptions, and
// its callback runs RunDays, which reads the range and the persons and picks one writer. The three
// writers get a day's values from DayOfBoth, so they agree on its states. The table and JSON show
// single days, while the calendar joins neighbouring shared days into events, with its lines
// passed through AddIcsLine for folding and line ends.
struct DaysOptions {
    std::vector<std::string> persons;
    DayRangeOptions range;
    bool json = false;
    bool ics = false;
};

// One day of both persons. Each array is indexed by the cycle's enumerator value, so first[c] and
// second[c] belong to the same cycle.
struct PersonDay {
    std::array<CycleDay, CycleCount> first;
    std::array<CycleDay, CycleCount> second;
};

PersonDay DayOfBoth(DateValue day, const Person& first, const Person& second) {
    PersonDay both;
    for (const Cycle cycle : AllCycles) {
        // The enumerator serves as the array index here and in the writers, so the cycles' values
        // must stay below CycleCount.
        const auto c = static_cast<std::size_t>(cycle);
        both.first[c] = CycleDayOf(day, first.date, cycle);
        both.second[c] = CycleDayOf(day, second.date, cycle);
    }
    return both;
}

// The cycles in which both share the state, as "physical, intellectual", or "-".
std::string SharedCycles(const PersonDay& both, bool SharedDay::*kind) {
    // The member pointer kind selects which flag of SharedDay is tested, so one loop serves both
    // the high and the critical column.
    std::string text;
    for (const Cycle cycle : AllCycles) {
        const auto c = static_cast<std::size_t>(cycle);
        if (!(Shared(both.first[c], both.second[c]).*kind))
            continue;
        // Tested on the text and not on the loop position, because the first shared cycle need not
        // be the first cycle.
        if (!text.empty())
            text += ", ";
        text += _(std::string(CycleName(cycle)).c_str());
    }
    return text.empty() ? "-" : text;
}

void WriteDaysTable(const DayRange& range, const Person& first, const Person& second,
                    std::string& out) {
    std::vector<std::vector<std::string>> rows;
    // One row per day; the cast needs a day count that is not negative.
    rows.reserve(static_cast<std::size_t>(range.days));
    for (int day = 0; day < range.days; ++day) {
        const DateValue value = range.first + day;
        const PersonDay both = DayOfBoth(value, first, second);
        std::vector<std::string>& row = rows.emplace_back();
        row.push_back(IsoDateText(value));
        for (const Cycle cycle : AllCycles) {
            const auto c = static_cast<std::size_t>(cycle);
            // The temporary string gives the translation call a terminated C string and lives
            // until the end of the statement, by which time the result has been copied into
            // states.
            std::string states(_(std::string(CycleStateName(both.first[c])).c_str()));
            states += '/';
            states += _(std::string(CycleStateName(both.second[c])).c_str());
            row.push_back(std::move(states));
        }
        row.push_back(SharedCycles(both, &SharedDay::high));
        row.push_back(SharedCycles(both, &SharedDay::critical));
    }
    // Titles in the order in which the cells were pushed above: date, one column per cycle, then
    // the two shared ones. A column added here needs its cell in the row loop too.
    std::vector<Column> columns{{_("Date")}};
    for (const Cycle cycle : AllCycles)
        columns.push_back({CycleTitle(cycle)});
    columns.push_back({_("Both high")});
    columns.push_back({_("Both critical")});
    WriteTable(std::move(columns), rows, out);
}

void WriteJson(const DayRange& range, const Person& first, const Person& second, std::string& out) {
    for (int day = 0; day < range.days; ++day) {
        const DateValue value = range.first + day;
        const PersonDay both = DayOfBoth(value, first, second);
        JsonLine line(out);
        line.Text("date", IsoDateText(value));
        for (const Cycle cycle : AllCycles) {
            const auto c = static_cast<std::size_t>(cycle);
            const SharedDay shared = Shared(both.first[c], both.second[c]);
            // Keys and states stay untranslated, unlike in the table, so that programs reading the
            // output see the same words in every language. Both arrays list the first person
            // before the second.
            line.Object(CycleName(cycle))
                .TextArray("states",
                           {CycleStateName(both.first[c]), CycleStateName(both.second[c])})
                .NumberArray("values", {both.first[c].value, both.second[c].value})
                .Boolean("bothHigh", shared.high)
                .Boolean("bothCritical", shared.critical)
                .EndObject();
        }
        line.End();
    }
}

// TEXT as iCalendar writes it: backslash, semicolon, comma and line ends escaped.
std::string IcsText(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '\\':
        case ';':
        case ',':
            escaped += '\\';
            escaped += c;
            break;
        case '\n':
            escaped += "\\n";
            break;
        // A carriage return is dropped, so that CR LF in a text yields a single escaped line end
        // and a raw one cannot break the content line.
        case '\r':
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// A content line folded after at most 75 bytes, never inside a UTF-8 sequence, with CR LF.
void AddIcsLine(std::string& out, std::string_view line) {
    // Bytes of line already written. A line of 160 ASCII bytes is cut at 75 and then at 149,
    // giving output lines of 75, 75 and 12 bytes, the last two with their leading space.
    std::size_t taken = 0;
    std::size_t limit = 75;
    while (line.size() - taken > limit) {
        std::size_t cut = taken + limit;
        // Bytes of the form 10xxxxxx continue a UTF-8 sequence, so the cut moves back to the byte
        // that starts it. This relies on valid UTF-8, where it moves back three bytes at most and
        // the loop still advances.
        while (cut > taken && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
            --cut;
        out.append(line.substr(taken, cut - taken));
        out += "\r\n ";
        taken = cut;
        limit = 74; // the folded line's leading space counts
    }
    out.append(line.substr(taken));
    out += "\r\n";
}

// The basic date form of iCalendar: 2024-03-09 becomes 20240309.
std::string IcsDate(DateValue value) {
    std::string iso = IsoDateText(value);
    std::erase(iso, '-');
    return iso;
}

std::string IcsStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    // The Z in the format below declares UTC, so the time must be broken down as UTC and not as
    // local time. The result takes 16 characters and fits the buffer.
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// One all-day event for every run of days that both share high, or critical, in a cycle.
void WriteIcs(const DayRange& range, const Person& first, const Person& second, std::string& out) {
    const std::string names = PersonLabel(first) + " and " + PersonLabel(second);
    // A calendar file is UTF-8 by definition: a byte of a name that is not becomes U+FFFD, as in
    // the JSON output.
    const std::string namesText = IcsText(ValidUtf8(names));
    // Taken once, so that all events of one export carry the same stamp.
    const std::string stamp = IcsStamp();
    // The same persons and days give the same UIDs, so that importing again updates the events.
    const std::string uidBase = IcsDate(first.date) + "-" + IcsDate(second.date);
    AddIcsLine(out, "BEGIN:VCALENDAR");
    AddIcsLine(out, "VERSION:2.0");
    AddIcsLine(out, "PRODID:-//keldora//keldora-cli//EN");
    AddIcsLine(out, "CALSCALE:GREGORIAN");
    for (const Cycle cycle : AllCycles) {
        const auto c = static_cast<std::size_t>(cycle);
        // High and critical days are searched separately, because a day can be both: a curve above
        // zero that crosses zero before the next day counts for each, and then lies in two events.
        for (const bool critical : {false, true}) {
            const std::string_view kind = critical ? "critical" : "high";
            int day = 0;
            while (day < range.days) {
                const auto sharedOn = [&](int d) {
                    const PersonDay both = DayOfBoth(range.first + d, first, second);
                    const SharedDay shared = Shared(both.first[c], both.second[c]);
                    return critical ? shared.critical : shared.high;
                };
                if (!sharedOn(day)) {
                    ++day;
                    continue;
                }
                // The first day after the run. The range check comes first, so no day beyond the
                // range is looked at and a run still going at its end is cut there.
                int end = day + 1;
                while (end < range.days && sharedOn(end))
                    ++end;
                const std::string start = IcsDate(range.first + day);
                AddIcsLine(out, "BEGIN:VEVENT");
                // Cycle, kind and start day tell the events of one file apart, as two runs of the
                // same cycle and kind cannot start on the same day.
                AddIcsLine(out, "UID:" + uidBase + "-" + std::string(CycleName(cycle)) + "-" +
                                    std::string(kind) + "-" + start + "@keldora");
                AddIcsLine(out, "DTSTAMP:" + stamp);
                AddIcsLine(out, "DTSTART;VALUE=DATE:" + start);
                // DTEND is exclusive in iCalendar, so end is passed as it is. A run on days 3 to 5
                // of the range has day 3 and end 6, and the event covers three days.
                AddIcsLine(out, "DTEND;VALUE=DATE:" + IcsDate(range.first + end));
                AddIcsLine(out, "SUMMARY:" + namesText + ": both " + std::string(kind) + " (" +
                                    std::string(CycleName(cycle)) + ")");
                // The event leaves the time free in the calendar instead of marking it busy.
                AddIcsLine(out, "TRANSP:TRANSPARENT");
                AddIcsLine(out, "END:VEVENT");
                // Go on after the run; starting again at day + 1 would write its remaining days as
                // further events.
                day = end;
            }
        }
    }
    AddIcsLine(out, "END:VCALENDAR");
}

void RunDays(const DaysOptions& options, std::string& out) {
    const DayRange range = ReadDayRange(options.range);
    const DateReader dates;
    ListedPeople people;
    const std::vector<Person> persons = ReadPersons(options.persons, dates, people);
    // The writers take exactly two persons, which the option's expected(2) ensures. The parser
    // refuses --json together with --ics, so the order of these tests does not matter.
    if (options.json)
        WriteJson(range, persons[0], persons[1], out);
    else if (options.ics)
        WriteIcs(range, persons[0], persons[1], out);
    else
        WriteDaysTable(range, persons[0], persons[1], out);
}

} // namespace

void AddDaysCommand(CLI::App& app, std::string& out) {
    auto options = std::make_shared<DaysOptions>();
    CLI::App* command = app.add_subcommand(
        "days", _("Each day's cycles of two PERSONs and the days both share high or critical"));
    command->footer(CommandFooter(
        _("A cycle is high on a day when its curve is above zero, and critical when the\n"
          "curve is zero on the day or crosses zero before the next. Each cycle column\n"
          "shows the first PERSON's state, then the second's (critical before high or low);\n"
          "the last two columns name the cycles in which both are high, and both critical.\n"
          "--ics writes those shared days as all-day calendar events, one for each run of\n"
          "days, e.g. keldora-cli days Anna Boris --days 366 --ics > shared.ics")));
    command->add_option("person", options->persons, _("The two persons"))
        ->required()
        ->expected(2)
        ->type_name("PERSON");
    AddDayRangeOptions(*command, options->range);
    // Kept in a variable because the --ics option below names it as the one it excludes.
    CLI::Option* json = command->add_flag(
        "--json", options->json,
        _("One JSON object per line and day: date, then per cycle the states and values of "
          "both, bothHigh and bothCritical"));
    command->add_flag("--ics", options->ics, _("The shared days as an iCalendar file"))
        ->excludes(json);
    // Parsing writes into the options after this function has returned, so the callback holds a
    // share of them.
    command->callback([options, &out] { RunDays(*options, out); });
}

} // namespace keldora::cli
