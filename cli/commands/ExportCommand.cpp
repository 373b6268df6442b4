// export --format csv|json|vcf|ics [-o FILE]: the whole list in a file other programs read.
#include "Charset.h"
#include "Commands.h"
#include "CsvFile.h"
#include "DateArgument.h"
#include "DateValue.h"
#include "Help.h"
#include "ICalendarFile.h"
#include "JsonLines.h"
#include "ListAccess.h"
#include "OutputFile.h"
#include "Parallel.h"
#include "PersonArgument.h"
#include "SafeSave.h"
#include "SafeText.h"
#include "TablePieces.h"
#include "Translate.h"
#include "VCardFile.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace keldora::cli {

namespace {

struct ExportOptions {
    std::string format;
    std::string outputFile;
};

// The DTSTAMP of calendar events: now, or SOURCE_DATE_EPOCH for output that a build or a test
// must reproduce.
std::string UtcStamp() {
    std::time_t now = std::time(nullptr);
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != '\0') {
        char* end = nullptr;
        const long long seconds = std::strtoll(epoch, &end, 10);
        if (*end == '\0' && seconds >= 0)
            now = static_cast<std::time_t>(seconds);
    }
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// The fields export --format json writes of one person, as the JSON library would write them.
void AppendJsonPerson(std::string& out, const ExportedPerson& person,
                      std::optional<std::string_view> dateText) {
    out += "{\"name\":";
    AppendJsonText(out, person.name);
    out += ",\"date\":";
    if (person.date)
        AppendJsonText(out, IsoDate(*person.date));
    else
        out += "null";
    out += ",\"date_text\":";
    if (dateText)
        AppendJsonText(out, *dateText);
    else
        out += "null";
    out += '}';
}

// Written beside the target and renamed over it, as WriteOutputFile does, from the pieces as they
// are: a failed export leaves an older file whole, and no export goes over a list file.
void WriteExportFile(const std::string& fileName, const std::vector<std::string_view>& pieces) {
    RefuseListFileTarget(fileName, _("export"));
    SaveFilesTogether({{fileName, pieces}});
}

// A name that is not exported: the locale's set does not convert it to UTF-8, which every format
// written here is. Throws ECharsetError.
std::string ExportedName(FileText& text, std::string_view listedName) {
    std::string name = text.ToUtf8(listedName);
    // The locale passed the bytes as they are, and they are no UTF-8: every format written here
    // is, and would garble or replace them.
    if (!IsValidUtf8(name))
        throw ECharsetError(_("the name is not UTF-8; run in the list's locale, or convert the "
                              "list with repair --from-charset"),
                            0);
    return name;
}

// Writes the list in pieces, formatted on several threads at once, each person as it is read:
// a million people's file is never held whole, nor a record object for each of them.
class Exporter {
public:
    Exporter(const ExportOptions& options, const PeopleLists& lists)
        : options_(options), lists_(lists), calendar_(options.format == "ics"),
          json_(options.format == "json") {
        if (calendar_)
            stamp_ = UtcStamp();
        // A JSON array's first item has no comma before it: the names that are left out are
        // found first. A calendar's UIDs tell a person listed again by its occurrence.
        if (json_)
            FindNamesLeftOut();
        if (calendar_)
            FindRepeatedPeople();
    }

    std::string Head() const {
        return options_.format == "csv" ? std::string(CsvHeader)
               : calendar_              ? std::string(ICalendarHead)
               : json_                  ? std::string("[")
                                        : std::string();
    }

    std::string Tail() const {
        if (calendar_)
            return std::string(ICalendarTail);
        if (json_)
            return leftOut_.size() == lists_.nameList.size() ? "]\n" : "\n]\n";
        return {};
    }

    // People [begin, end) appended to out; what is not exported whole is kept for Warnings.
    void Format(std::size_t begin, std::size_t end, std::string& out) {
        FileText text;
        std::string warnings;
        std::size_t incomplete = 0;
        std::size_t exported = 0;
        for (std::size_t position = begin; position < end; ++position) {
            const std::string_view listedName = lists_.nameList[position];
            ExportedPerson person;
            try {
                person.name = ExportedName(text, listedName);
            } catch (const ECharsetError& error) {
                warnings += Fill(_("Not exported: position %s '%s': %s"),
                                 {std::to_string(position), Shown(listedName), error.what()}) +
                            "\n";
                ++incomplete;
                continue;
            }
            const ListedDate listed = ReadListedDate(lists_, position, dates_);
            if (listed.day) {
                person.date = *listed.day;
            } else {
                warnings +=
                    Fill(calendar_ ? _("Not exported: position %s '%s': %s")
                                   : _("Exported without a birth date: position %s '%s': %s"),
                         {std::to_string(position), Shown(listedName), listed.error}) +
                    "\n";
                ++incomplete;
            }
            exported += !calendar_ || person.date ? 1u : 0u;
            if (options_.format == "csv") {
                AppendCsvRecord(out, person);
            } else if (options_.format == "vcf") {
                AppendVCard(out, person);
            } else if (calendar_) {
                const auto repeat = repeats_.find(position);
                AppendICalendarEvent(out, person, repeat == repeats_.end() ? 1 : repeat->second,
                                     stamp_);
            } else {
                out += position == firstExported_ ? "\n" : ",\n";
                AppendJsonPerson(out, person, listed.dateText);
            }
        }
        const std::lock_guard lock(mutex_);
        warnings_.emplace(begin, std::move(warnings));
        incomplete_ += incomplete;
        exported_ += exported;
    }

    // The people exported: all but those left out (and, in a calendar, those without a date).
    std::size_t Exported() const { return exported_; }
    std::size_t Incomplete() const {
        return incomplete_ + (lists_.dateList.size() > lists_.nameList.size()
                                  ? lists_.dateList.size() - lists_.nameList.size()
                                  : 0);
    }
    // What was not exported whole, in list order, and the date texts past the last name.
    std::string Warnings() const {
        std::string warnings;
        for (const auto& [begin, text] : warnings_)
            warnings += text;
        for (std::size_t position = lists_.nameList.size(); position < lists_.dateList.size();
             ++position)
            warnings += Fill(_("Not exported: the date text '%s' at position %s has no name"),
                             {Shown(lists_.dateList[position]), std::to_string(position)}) +
                        "\n";
        return warnings;
    }

private:
    void FindNamesLeftOut() {
        const std::size_t count = lists_.nameList.size();
        constexpr std::size_t MinPiece = std::size_t{1} << 14;
        std::vector<std::vector<std::size_t>> pieces(ThreadsFor(count, MinPiece));
        ForEachPiece(count, MinPiece, [&](std::size_t piece, std::size_t begin, std::size_t end) {
            FileText text;
            for (std::size_t position = begin; position < end; ++position) {
                try {
                    ExportedName(text, lists_.nameList[position]);
                } catch (const ECharsetError&) {
                    pieces[piece].push_back(position);
                }
            }
        });
        for (const std::vector<std::size_t>& piece : pieces)
            leftOut_.insert(leftOut_.end(), piece.begin(), piece.end());
        firstExported_ = 0;
        for (const std::size_t position : leftOut_) {
            if (position != firstExported_)
                break;
            ++firstExported_;
        }
    }

    // The second and later entries of a person listed again (the same name and date text), with
    // their occurrence: found by sorting the pairs' hashes, so that a million people take
    // 24 bytes each rather than a node of a map each.
    void FindRepeatedPeople() {
        const std::size_t count = lists_.nameList.size();
        const auto pairOf = [&](std::size_t position) {
            return std::pair(lists_.nameList[position], position < lists_.dateList.size()
                                                            ? lists_.dateList[position]
                                                            : std::string_view());
        };
        // Hashed in pieces, then sorted in parts by the hash's top bits, each part on a core of
        // its own: one sort of a million pairs on one core held a calendar's first line back by
        // a fifth of its time. A run of equal hashes lies within one part.
        constexpr std::size_t MinPiece = std::size_t{1} << 14;
        constexpr int PartBits = 4;
        constexpr std::size_t Parts = std::size_t{1} << PartBits;
        std::vector<std::uint64_t> hashes(count);
        ForEachPiece(count, MinPiece, [&](std::size_t, std::size_t begin, std::size_t end) {
            for (std::size_t position = begin; position < end; ++position) {
                const auto [name, date] = pairOf(position);
                const std::uint64_t nameHash = std::hash<std::string_view>{}(name);
                hashes[position] =
                    nameHash ^ (std::hash<std::string_view>{}(date) + 0x9E3779B97F4A7C15 +
                                (nameHash << 6) + (nameHash >> 2));
            }
        });
        const auto partOf = [](std::uint64_t hash) { return hash >> (64 - PartBits); };
        std::array<std::size_t, Parts + 1> starts{};
        for (const std::uint64_t hash : hashes)
            ++starts[partOf(hash) + 1];
        for (std::size_t part = 0; part < Parts; ++part)
            starts[part + 1] += starts[part];
        std::vector<std::pair<std::uint64_t, std::size_t>> keys(count);
        {
            std::array<std::size_t, Parts> next{};
            std::copy(starts.begin(), starts.end() - 1, next.begin());
            for (std::size_t position = 0; position < count; ++position)
                keys[next[partOf(hashes[position])]++] = {hashes[position], position};
        }
        std::array<std::vector<std::pair<std::size_t, std::size_t>>, Parts> found;
        const std::size_t threads = std::min(ThreadsFor(count, MinPiece), Parts);
        RunAtOnce(threads, [&](std::size_t thread) {
            for (std::size_t part = thread; part < Parts; part += threads) {
                const auto first = keys.begin() + static_cast<std::ptrdiff_t>(starts[part]);
                const auto last = keys.begin() + static_cast<std::ptrdiff_t>(starts[part + 1]);
                std::sort(first, last);
                for (auto run = first; run != last;) {
                    auto end = run + 1;
                    while (end != last && end->first == run->first)
                        ++end;
                    if (end - run > 1) {
                        // Positions stand in order within a run of equal hashes.
                        std::map<std::pair<std::string_view, std::string_view>, std::size_t> seen;
                        for (auto i = run; i != end; ++i)
                            if (const std::size_t occurrence = ++seen[pairOf(i->second)];
                                occurrence > 1)
                                found[part].emplace_back(i->second, occurrence);
                    }
                    run = end;
                }
            }
        });
        for (const auto& part : found)
            repeats_.insert(part.begin(), part.end());
    }

    const ExportOptions& options_;
    const PeopleLists& lists_;
    const DateReader dates_;
    const bool calendar_;
    const bool json_;
    std::string stamp_;
    std::vector<std::size_t> leftOut_; // positions of the names not exported, in order
    std::unordered_map<std::size_t, std::size_t> repeats_; // position: occurrence, from 2 on
    std::size_t firstExported_ = 0;
    std::mutex mutex_;
    std::map<std::size_t, std::string> warnings_; // by the first position of their piece
    std::size_t incomplete_ = 0;
    std::size_t exported_ = 0;
};

void RunExport(const ExportOptions& options, std::string& out) {
    const PeopleLists lists = LoadLists();
    Exporter exporter(options, lists);
    const std::size_t count = lists.nameList.size();
    if (options.outputFile.empty()) {
        out += exporter.Head();
        WriteInPieces(count, out, [&](std::size_t begin, std::size_t end, std::string& piece) {
            exporter.Format(begin, end, piece);
        });
        out += exporter.Tail();
    } else {
        // The file is saved whole or not at all, from pieces formatted at once.
        constexpr std::size_t MinPiece = std::size_t{1} << 14;
        std::vector<std::string> pieces(ThreadsFor(count, MinPiece) + 2);
        pieces.front() = exporter.Head();
        ForEachPiece(count, MinPiece, [&](std::size_t piece, std::size_t begin, std::size_t end) {
            exporter.Format(begin, end, pieces[piece + 1]);
        });
        pieces.back() = exporter.Tail();
        WriteExportFile(options.outputFile,
                        std::vector<std::string_view>(pieces.begin(), pieces.end()));
        out += Fill(_("Exported %s of %s people to %s"),
                    {std::to_string(exporter.Exported()), std::to_string(count),
                     SafeDisplayText(options.outputFile)}) +
               "\n";
    }
    if (const std::size_t incomplete = exporter.Incomplete(); incomplete > 0) {
        const std::string warnings = exporter.Warnings();
        WriteWarning(warnings);
        throw ShownFailure(
            Fill(TranslatePlural("%s entry could not be exported whole",
                                 "%s entries could not be exported whole", incomplete),
                 {std::to_string(incomplete)}));
    }
}

} // namespace

void AddExportCommand(CLI::App& app, std::string& out) {
    auto options = std::make_shared<ExportOptions>();
    CLI::App* command =
        app.add_subcommand("export", _("Write the whole list as CSV, JSON, vCard or iCalendar"));
    command->footer(ListCommandFooter(
        _("Writes every person, in list order, to standard output or to FILE (written beside\n"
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
          "  keldora-cli export --format csv")));
    command->add_option("--format", options->format, _("The file format"))
        ->required()
        ->check(CLI::IsMember({"csv", "json", "vcf", "ics"}));
    command->add_option("-o,--output", options->outputFile, _("Write to FILE instead"))
        ->type_name("FILE");
    command->callback([options, &out] { RunExport(*options, out); });
}

} // namespace keldora::cli
