// export --format csv|json|vcf|ics [-o FILE]: the whole list in a file other programs read.
#include "Charset.h"
#include "Commands.h"
#include "CsvFile.h"
#include "DateArgument.h"
#include "DateValue.h"
#include "Help.h"
#include "ICalendarFile.h"
#include "ListAccess.h"
#include "OutputFile.h"
#include "PersonArgument.h"
#include "SafeText.h"
#include "VCardFile.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace keldora::cli {

namespace {

// Filled while the command line is parsed. An empty outputFile sends the exported bytes to the
// command's output text.
struct ExportOptions {
    std::string format;
    std::string outputFile;
};

// The DTSTAMP of calendar events: now, or SOURCE_DATE_EPOCH for output that a build or a test
// must reproduce.
std::string UtcStamp() {
    std::time_t now = std::time(nullptr);
    // A variable that is set but empty counts as not set, so the clock's time stays.
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != '\0') {
        char* end = nullptr;
        const long long seconds = std::strtoll(epoch, &end, 10);
        // The whole value has to be a number that is not negative: "0" gives 19700101T000000Z,
        // while "12x" stops at the x and "-5" is below zero, so both leave the clock's time in
        // place.
        if (*end == '\0' && seconds >= 0)
            now = static_cast<std::time_t>(seconds);
    }
    std::tm utc{};
    // gmtime_r fills the caller's own struct and works in UTC, which the Z at the end of the stamp
    // promises; localtime_r here would shift every stamp by the zone's offset.
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// The two lists run in parallel: dateTexts[i] belongs to people[i], so both must have the same
// length. A date that did not read becomes null in "date", while "date_text" still carries the
// text as it was listed.
std::string JsonText(const std::vector<ExportedPerson>& people,
                     const std::vector<std::optional<std::string>>& dateTexts) {
    // One person per line, so that a long list stays readable and diffs well.
    std::string out = "[";
    for (std::size_t i = 0; i < people.size(); ++i) {
        // The ordered type keeps the fields as they are inserted (name, date, date_text); the
        // plain json type would sort them by key.
        nlohmann::ordered_json item;
        item["name"] = people[i].name;
        item["date"] = people[i].date ? nlohmann::ordered_json(IsoDate(*people[i].date))
                                      : nlohmann::ordered_json(nullptr);
        item["date_text"] =
            dateTexts[i] ? nlohmann::ordered_json(*dateTexts[i]) : nlohmann::ordered_json(nullptr);
        // The line break comes before each item and the closing one after the loop, so no comma
        // trails: two people give "[", "{...},", "{...}" and "]" on four lines, and an empty list
        // gives "[]" on one.
        out += i == 0 ? "\n" : ",\n";
        // An indent of -1 keeps the object on one line, and false leaves non-ASCII characters
        // unescaped. The names were checked as UTF-8 before, but the date texts were not: with the
        // replace handler a bad byte becomes U+FFFD, where the default handler would throw and
        // lose the whole export.
        out += item.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    out += people.empty() ? "]\n" : "\n]\n";
    return out;
}

// Works in four steps: collect the people and the warnings, build all the bytes in memory, deliver
// them, and only then report what was incomplete. One bad entry therefore does not stop the others
// from being written, yet the command still fails at the end.
void RunExport(const ExportOptions& options, std::string& out) {
    const PeopleLists lists = LoadLists();
    const DateReader dates;
    FileText text;
    std::vector<ExportedPerson> people;
    std::vector<std::optional<std::string>> dateTexts;
    people.reserve(lists.nameList.size());
    std::string warnings;
    std::size_t incomplete = 0;
    const bool calendar = options.format == "ics";
    for (std::size_t position = 0; position < lists.nameList.size(); ++position) {
        const std::string_view listedName = lists.nameList[position];
        std::string name;
        // Both a name that does not convert and one that is no UTF-8 afterwards end in the catch
        // below. That person is skipped in every format, before anything is added to people or
        // dateTexts.
        try {
            name = text.ToUtf8(listedName);
            // The locale passed the bytes as they are, and they are no UTF-8: every format
            // written here is, and would garble or replace them.
            if (!IsValidUtf8(name))
                throw ECharsetError("the name is not UTF-8; run in the list's locale, or convert "
                                    "the list with repair --from-charset",
                                    0);
        } catch (const ECharsetError& error) {
            warnings += "Not exported: position " + std::to_string(position) + " '" +
                        Shown(listedName) + "': " + error.what() + "\n";
            ++incomplete;
            continue;
        }
        const ListedDate listed = ReadListedDate(lists, position, dates);
        ExportedPerson person{name, std::nullopt};
        // Without a day the person stays in the list with an empty date, whatever the format. Only
        // the wording of the warning and the count of exported people treat a calendar
        // differently.
        if (listed.day) {
            person.date = *listed.day;
        } else {
            warnings += std::string(calendar ? "Not exported" : "Exported without a birth date") +
                        ": position " + std::to_string(position) + " '" + Shown(listedName) +
                        "': " + listed.error + "\n";
            ++incomplete;
        }
        // Both lists grow together, after the last point where an entry can be skipped. Adding to
        // only one of them would pair later people with the wrong date text in JsonText.
        people.push_back(std::move(person));
        dateTexts.push_back(listed.dateText ? std::optional<std::string>(*listed.dateText)
                                            : std::nullopt);
    }
    // Date texts past the last name belong to nobody. With 3 names and 5 dates, positions 3 and 4
    // are reported; when the date list is not the longer one, the loop does not run.
    for (std::size_t position = lists.nameList.size(); position < lists.dateList.size();
         ++position) {
        warnings += "Not exported: the date text '" + Shown(lists.dateList[position]) +
                    "' at position " + std::to_string(position) + " has no name\n";
        ++incomplete;
    }

    std::string bytes;
    // The last branch needs no test of its own: the check on --format lets only the four known
    // names through, so what is left is json. A new format needs a branch here as well as an entry
    // in that check.
    if (options.format == "csv")
        bytes = WriteCsv(people);
    else if (options.format == "vcf")
        bytes = WriteVCards(people);
    else if (calendar)
        bytes = WriteICalendar(people, UtcStamp());
    else
        bytes = JsonText(people, dateTexts);

    if (options.outputFile.empty()) {
        out += bytes;
    } else {
        // Written beside the target and renamed over it: a failed export leaves an older file
        // whole.
        WriteOutputFile(options.outputFile, bytes, "export");
        // Counts what really reached the file. With 10 names, one not convertible and two without
        // a readable date, csv reports 9 of 10 and ics 7 of 10.
        std::size_t exported = 0;
        for (const ExportedPerson& person : people)
            exported += !calendar || person.date ? 1u : 0u;
        out += "Exported " + std::to_string(exported) + " of " +
               std::to_string(lists.nameList.size()) + " people to " +
               SafeDisplayText(options.outputFile) + "\n";
    }
    // Comes after the output so that the usable entries are delivered even though the command
    // fails. The count covers skipped names, unreadable dates and dates without a name, so it can
    // differ from the gap in the "Exported" line.
    if (incomplete > 0) {
        WriteWarning(warnings);
        throw ShownFailure(std::to_string(incomplete) + (incomplete == 1 ? " entry" : " entries") +
                           " could not be exported whole");
    }
}

} // namespace

void AddExportCommand(CLI::App& app, std::string& out) {
    // The callback runs during parsing, after this function has returned. The shared pointer it
    // captures by value keeps the options alive until then; out is captured by reference and must
    // itself outlive the parsing.
    auto options = std::make_shared<ExportOptions>();
    CLI::App* command =
        app.add_subcommand("export", "Write the whole list as CSV, JSON, vCard or iCalendar");
    command->footer(ListCommandFooter(
        "Writes every person, in list order, to standard output or to FILE (written beside\n"
        "it and renamed over it; never over name.txt or date.txt). Dates are written as\n"
        "YYYY-MM-DD. csv: a header \"name,date\", then one record per person (RFC 4180).\n"
        "json: an array of objects with name, date and date_text. vcf: one vCard 3.0 per\n"
        "person with FN and BDAY. ics: one yearly all-day birthday event per person\n"
        "(RRULE:FREQ=YEARLY). Names are written in UTF-8. A person whose date text does not\n"
        "read is written without a date (csv, json, vcf) or left out (ics) and named on\n"
        "standard error, with exit status 1. import reads each format back.\n"
        "\n"
        "Example:\n"
        "  keldora-cli export --format vcf -o people.vcf\n"
        "  keldora-cli export --format csv"));
    command->add_option("--format", options->format, "The file format")
        ->required()
        ->check(CLI::IsMember({"csv", "json", "vcf", "ics"}));
    command->add_option("-o,--output", options->outputFile, "Write to FILE instead")
        ->type_name("FILE");
    command->callback([options, &out] { RunExport(*options, out); });
}

} // namespace keldora::cli
