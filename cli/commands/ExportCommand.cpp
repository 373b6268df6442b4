// export --format csv|json|vcf|ics [-o FILE]: the whole list in a file other programs read.
#include "ByteScan.h"
#include "Charset.h"
#include "Commands.h"
#include "CsvFile.h"
#include "DateArgument.h"
#include "DateValue.h"
#include "Help.h"
#include "HugePages.h"
#include "ICalendarFile.h"
#include "IsoDate.h"
#include "JsonLines.h"
#include "ListAccess.h"
#include "ListBuffer.h"
#include "OutputFile.h"
#include "Parallel.h"
#include "PersonArgument.h"
#include "RepeatedPeople.h"
#include "SafeSave.h"
#include "SafeText.h"
#include "TablePieces.h"
#include "Translate.h"
#include "Utf8.h"
#include "VCardFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <span>

namespace keldora::cli {

using namespace std::string_view_literals;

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

// What the JSON export must know of a text, told in one pass of eight bytes at a time (the
// name's UTF-8 check and its test for bytes to escape, each a loop of its own, were a fifth of
// the export): whether it is UTF-8, and whether JSON holds it as it stands between quotes, as
// AppendJsonText would write it (no control character, quote or backslash).
struct JsonTextCheck {
    bool utf8 = false;
    bool asItIs = false;
};

JsonTextCheck CheckJsonText(std::string_view text) {
    using namespace byte_scan;
    std::uint64_t marked = 0;
    std::uint64_t high = 0;
    if (text.size() < 8) {
        // Filled up with 'A', which is neither marked nor high.
        char filled[8] = {'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A'};
        if (!text.empty())
            std::memcpy(filled, text.data(), text.size());
        marked = Marked<true, '"', '\\'>(Word(filled));
        high = Word(filled);
    } else {
        std::size_t at = 0;
        for (; at + 8 <= text.size(); at += 8) {
            const std::uint64_t word = Word(text.data() + at);
            marked |= Marked<true, '"', '\\'>(word);
            high |= word;
        }
        // The last bytes in a word that overlaps the one before.
        if (at < text.size()) {
            const std::uint64_t word = Word(text.data() + text.size() - 8);
            marked |= Marked<true, '"', '\\'>(word);
            high |= word;
        }
    }
    bool utf8 = (high & Highs) == 0;
    if (!utf8) {
        std::uint64_t state = utf8_machine::Start;
        for (const char c : text)
            state = utf8_machine::Step(state, static_cast<unsigned char>(c));
        utf8 = utf8_machine::Ended(state);
    }
    return {utf8, marked == 0 && utf8};
}

// The fields export --format json writes of one person, as the JSON library would write them,
// after separator. The name is UTF-8 already; nameAsItIs is CheckJsonText's of it.
void AppendJsonPerson(std::string& out, std::string_view separator, std::string_view name,
                      bool nameAsItIs, const std::optional<std::chrono::year_month_day>& date,
                      const std::optional<std::string_view>& dateText) {
    constexpr std::string_view Name = "{\"name\":\"";
    constexpr std::string_view Date = "\",\"date\":\"";
    constexpr std::string_view DateText = "\",\"date_text\":\"";
    constexpr std::string_view End = "\"}";
    if (date && dateText && nameAsItIs && CheckJsonText(*dateText).asItIs) {
        // Nearly every person: the object is written in place at once. A call to append each
        // piece was a third of the export's time.
        const std::size_t at = out.size();
        out.resize(at + separator.size() + Name.size() + name.size() + Date.size() + IsoDateLength +
                   DateText.size() + dateText->size() + End.size());
        const auto put = [&out](std::size_t to, std::string_view text) {
            std::memcpy(out.data() + to, text.data(), text.size());
            return to + text.size();
        };
        std::size_t to = put(put(put(put(at, separator), Name), name), Date);
        WriteIsoDate(*date, out.data() + to);
        put(put(put(to + IsoDateLength, DateText), *dateText), End);
        return;
    }
    out.append(separator);
    out.append("{\"name\":");
    AppendJsonText(out, name);
    out.append(",\"date\":");
    if (date) {
        out += '"';
        AppendIsoDate(out, *date);
        out += '"';
    } else {
        out.append("null");
    }
    out.append(",\"date_text\":");
    if (dateText)
        AppendJsonText(out, *dateText);
    else
        out.append("null");
    out += '}';
}

// Written beside the target and renamed over it, as WriteOutputFile does, from the pieces as they
// are: a failed export leaves an older file whole, and no export goes over a list file.
void WriteExportFile(const std::string& fileName, const std::vector<std::string_view>& pieces) {
    RefuseListFileTarget(fileName, _("export"));
    SaveFilesTogether({{fileName, pieces}});
}

// The locale passed a name's bytes as they are, and they are no UTF-8: every format written here
// is, and would garble or replace them.
ECharsetError NotUtf8Error() {
    return ECharsetError(_("the name is not UTF-8; run in the list's locale, or convert the list "
                           "with repair --from-charset"),
                         0);
}

// A name that is not exported: the locale's set does not convert it to UTF-8, which every format
// written here is. Throws ECharsetError. The name is listedName itself where the locale passes
// the bytes as they are, else the conversion in scratch.
std::string_view ExportedName(FileText& text, std::string_view listedName, std::string& scratch) {
    const std::string_view name = text.ToUtf8(listedName, scratch);
    if (!IsValidUtf8(name))
        throw NotUtf8Error();
    return name;
}

// Writes the list in pieces, formatted on several threads at once, each person as it is read:
// a million people's file is never held whole, nor a record object for each of them.
class Exporter {
public:
    Exporter(const ExportOptions& options, const PeopleLists& lists)
        : lists_(lists), csv_(options.format == "csv"), vcard_(options.format == "vcf"),
          calendar_(options.format == "ics"), json_(options.format == "json") {
        if (calendar_)
            stamp_ = UtcStamp();
        // A JSON array's first item has no comma before it: the first name that is exported is
        // found first. A calendar's UIDs tell a person listed again by its occurrence.
        if (json_)
            FindFirstExported();
        if (calendar_)
            FindRepeats();
    }

    std::string Head() const {
        return csv_        ? std::string(CsvHeader)
               : calendar_ ? std::string(ICalendarHead)
               : json_     ? std::string("[")
                           : std::string();
    }

    std::string Tail() const {
        if (calendar_)
            return std::string(ICalendarTail);
        if (json_)
            return firstExported_ == lists_.nameList.size() ? "]\n" : "\n]\n";
        return {};
    }

    // People [begin, end) appended to out; what is not exported whole is kept for Warnings.
    void Format(std::size_t begin, std::size_t end, std::string& out) {
        FileText text;
        std::string scratch;
        std::string warnings;
        std::size_t incomplete = 0;
        std::size_t exported = 0;
        // The calendar's repeats from this piece on, in order of position.
        auto repeat = std::lower_bound(
            repeats_.begin(), repeats_.end(), begin,
            [](const RepeatedPerson& repeated, std::size_t at) { return repeated.position < at; });
        const auto notExported = [&](std::size_t position, std::string_view listedName,
                                     const ECharsetError& error) {
            warnings += Fill(_("Not exported: position %s '%s': %s"),
                             {std::to_string(position), Shown(listedName), error.what()}) +
                        "\n";
            ++incomplete;
        };
        for (std::size_t position = begin; position < end; ++position) {
            const std::string_view listedName = lists_.nameList[position];
            // The person's repeat, if any, is passed whether or not the name is exported.
            while (repeat != repeats_.end() && repeat->position < position)
                ++repeat;
            const std::size_t occurrence =
                repeat != repeats_.end() && repeat->position == position ? repeat->occurrence : 1;
            std::string_view name;
            if (calendar_ && days_[position].ok()) {
                // Nearly every event of a calendar: the name is told UTF-8 as its UID is written.
                try {
                    name = text.ToUtf8(listedName, scratch);
                } catch (const ECharsetError& error) {
                    notExported(position, listedName, error);
                    continue;
                }
                if (!AppendICalendarEventIfUtf8(out, name, days_[position], occurrence, stamp_)) {
                    notExported(position, listedName, NotUtf8Error());
                    continue;
                }
                ++exported;
                continue;
            }
            bool nameAsItIs = false;
            try {
                if (json_) {
                    // The name's UTF-8 told with what JSON makes of it.
                    name = text.ToUtf8(listedName, scratch);
                    const JsonTextCheck check = CheckJsonText(name);
                    if (!check.utf8)
                        throw NotUtf8Error();
                    nameAsItIs = check.asItIs;
                } else {
                    name = ExportedName(text, listedName, scratch);
                }
            } catch (const ECharsetError& error) {
                notExported(position, listedName, error);
                continue;
            }
            // A calendar's dates were read to find the repeats; one that did not read is read
            // again here for its reason. The date is read as ReadListedDate reads it, into the
            // optional at once, and the optionals passed on by reference: copied, the day was
            // stored a field at a time and then loaded whole, and each person waited for the
            // store (a sixth of a JSON export's time).
            std::optional<std::string_view> dateText;
            if (position < lists_.dateList.size())
                dateText = lists_.dateList[position];
            std::optional<std::chrono::year_month_day> date;
            try {
                date = dates_.ReadDateTextDay(dateText ? *dateText : std::string_view());
            } catch (const EConvertError& error) {
                warnings +=
                    Fill(calendar_ ? _("Not exported: position %s '%s': %s")
                                   : _("Exported without a birth date: position %s '%s': %s"),
                         {std::to_string(position), Shown(listedName), error.what()}) +
                    "\n";
                ++incomplete;
            }
            exported += !calendar_ || date ? 1u : 0u;
            if (csv_) {
                AppendCsvRecord(out, name, date);
            } else if (vcard_) {
                AppendVCard(out, name, date);
            } else if (calendar_) {
                AppendICalendarEvent(out, name, date, occurrence, stamp_);
            } else {
                AppendJsonPerson(out, position == firstExported_ ? "\n"sv : ",\n"sv, name,
                                 nameAsItIs, date, dateText);
            }
        }
        const std::lock_guard lock(mutex_);
        warnings_.emplace(begin, std::move(warnings));
        incomplete_ += incomplete;
        exported_ += exported;
    }

    // Room in out for people [begin, end) taken at once, by what their names make of a record at
    // most (nearly always), with some over for the next pieces that a buffer of the output is
    // used for: grown as the records came, the buffer was copied at each doubling and left the
    // memory it had before, and half of the fresh memory that a long calendar's output touched
    // was that.
    void Reserve(std::size_t begin, std::size_t end, std::string& out) const {
        std::size_t nameBytes = 0;
        for (std::size_t position = begin; position < end; ++position)
            nameBytes += lists_.nameList[position].size();
        // A UID writes a name's byte in three at most, and the event its text once more.
        const auto [perByte, perPerson] = csv_        ? std::pair<std::size_t, std::size_t>(1, 16)
                                          : vcard_    ? std::pair<std::size_t, std::size_t>(2, 80)
                                          : calendar_ ? std::pair<std::size_t, std::size_t>(5, 256)
                                                      : std::pair<std::size_t, std::size_t>(1, 64);
        const std::size_t room = out.size() + perByte * nameBytes + perPerson * (end - begin);
        if (out.capacity() < room)
            out.reserve(room + room / 4);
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
    // The names left out are few, if any: the first one exported is nearly always the first.
    void FindFirstExported() {
        FileText text;
        std::string scratch;
        const std::size_t count = lists_.nameList.size();
        for (firstExported_ = 0; firstExported_ < count; ++firstExported_) {
            try {
                ExportedName(text, lists_.nameList[firstExported_], scratch);
                return;
            } catch (const ECharsetError&) {
            }
        }
    }

    // Every date read, and the second and later entries of a person listed again: the same name
    // and the same birth date, however its date text writes it, get the same UID but for their
    // occurrence.
    void FindRepeats() {
        const std::size_t count = lists_.nameList.size();
        // In huge pages, made at once, a few a thread, before the threads below fill it side by
        // side (so that none waits for a page another touched first). With the keys in huge pages
        // too, the calendar 0.77-0.81x at a million people, 0.85-0.88x at ten million; in 4 KiB
        // pages below 32 MiB, as the line ends (SharedHugePagesFrom), 1.06-1.12x slower there.
        days_.resize(count);
        MakePagesAtOnce(days_.data(), count * sizeof(std::chrono::year_month_day));
        const auto read = [this](std::span<const std::size_t> positions,
                                 std::span<ListedPerson> people) {
            // The positions come in a row: the processor fetches them ahead by itself.
            const std::size_t dates = lists_.dateList.size();
            for (std::size_t i = 0; i < positions.size(); ++i) {
                const std::size_t position = positions[i];
                // A date that does not read is no day (0000-00-00); its reason is found again.
                std::chrono::year_month_day day{};
                if (position < dates) {
                    try {
                        day = dates_.ReadDateTextDay(lists_.dateList[position]);
                    } catch (const EConvertError&) {
                    }
                }
                days_[position] = day;
                people[i] = {lists_.nameList[position], day};
            }
        };
        // Those that may repeat are read again by name alone: their days were read above, and
        // reading the date texts again in no order waited for memory twice more a person (a
        // million such at ten million made-up people). They come in no order: each entry's
        // offsets are fetched ahead, then its bytes, as the list commands do.
        const auto readAgain = [this](std::span<const std::size_t> positions,
                                      std::span<ListedPerson> people) {
            constexpr std::size_t Ahead = 8;
            for (std::size_t i = 0; i < positions.size(); ++i) {
                if (i + 2 * Ahead < positions.size()) {
                    lists_.nameList.PrefetchOffsets(positions[i + 2 * Ahead]);
                    __builtin_prefetch(&days_[positions[i + 2 * Ahead]]);
                }
                if (i + Ahead < positions.size())
                    lists_.nameList.PrefetchEntry(positions[i + Ahead]);
                people[i] = {lists_.nameList[positions[i]], days_[positions[i]]};
            }
        };
        repeats_ = FindRepeatedPeople(count, read, readAgain);
    }

    const PeopleLists& lists_;
    const DateReader dates_;
    const bool csv_;
    const bool vcard_;
    const bool calendar_;
    const bool json_;
    std::string stamp_;
    std::size_t firstExported_ = 0; // the first position whose name is exported, in JSON
    ListBuffer<std::chrono::year_month_day> days_; // a calendar's, by position
    RepeatedPeople repeats_;                       // a calendar's, by position
    std::mutex mutex_;
    std::map<std::size_t, std::string> warnings_; // by the first position of their piece
    std::size_t incomplete_ = 0;
    std::size_t exported_ = 0;
};

void RunExport(const ExportOptions& options, std::string& out) {
    const PeopleLists& lists = KeepUntilExit(LoadLists());
    Exporter exporter(options, lists);
    const std::size_t count = lists.nameList.size();
    if (options.outputFile.empty()) {
        out += exporter.Head();
        WriteInPieces(count, out, [&](std::size_t begin, std::size_t end, std::string& piece) {
            exporter.Reserve(begin, end, piece);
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
