#include "ICalendarFile.h"

#include "BirthdayCalendars.h"
#include "ContentLines.h"
#include "Translate.h"
#include "Utf8.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <optional>

namespace keldora {

using namespace std::chrono;
using namespace std::string_view_literals;

namespace {

struct Event {
    std::size_t line = 0;
    std::optional<ContentLine> summary;
    std::optional<ContentLine> start;
    std::optional<ContentLine> rule;
    std::optional<ContentLine> status;
    std::vector<ContentLine> extensions; // the X- properties, where servers mark birthdays
};

// FREQ=YEARLY among the rule's parts, in any letter case and order.
bool IsYearly(std::string_view rule) {
    std::size_t start = 0;
    while (start <= rule.size()) {
        const std::size_t end = std::min(rule.find(';', start), rule.size());
        if (EqualAsciiIgnoringCase(rule.substr(start, end - start), "FREQ=YEARLY"))
            return true;
        start = end + 1;
    }
    return false;
}

void Finish(const Event& event, BirthdayRecords& records) {
    using Kind = BirthdayEventMarks::Kind;
    const BirthdayEventMarks marks = ReadBirthdayEventMarks(event.extensions);
    std::string name = event.summary ? UnescapeText(event.summary->value) : std::string();
    if (marks.name)
        name = *marks.name;
    else if (marks.kind != Kind::Unmarked)
        name = NameFromMarkedSummary(name);
    if (const auto problem = NameProblem(name)) {
        records.skipped.push_back({event.line, *problem == _("no name")
                                                   ? _("the event has no name (SUMMARY)")
                                                   : *problem});
        return;
    }
    const std::string quoted = "'" + name + "'";
    if (event.status && EqualAsciiIgnoringCase(event.status->value, "CANCELLED")) {
        records.skipped.push_back({event.line, Fill(_("%s: the event is cancelled"), {quoted})});
        return;
    }
    if (marks.kind == Kind::Anniversary) {
        records.skipped.push_back(
            {event.line, Fill(_("%s: an anniversary, not a birthday"), {quoted})});
        return;
    }
    if (marks.kind == Kind::Death) {
        records.skipped.push_back(
            {event.line, Fill(_("%s: a date of death, not a birthday"), {quoted})});
        return;
    }
    if (marks.unknownYear) {
        records.skipped.push_back(
            {event.line, Fill(_("%s: a birthday without a year cannot be listed"), {quoted})});
        return;
    }
    if (!event.start) {
        records.skipped.push_back(
            {event.line, Fill(_("%s has no start date (DTSTART)"), {quoted})});
        return;
    }
    const std::string& value = event.start->value;
    const auto type = event.start->Parameter("VALUE");
    const bool dateOnly = type ? EqualAsciiIgnoringCase(*type, "DATE")
                               : value.find_first_of("Tt") == std::string::npos;
    if (!dateOnly) {
        records.skipped.push_back({event.line, Fill(_("%s is not an all-day event"), {quoted})});
        return;
    }
    const IsoBirthday read = ReadIsoBirthday(value);
    if (!read.date) {
        records.skipped.push_back(
            {event.line, read.reason.empty()
                             ? Fill(_("%s starts on no date: '%s'"), {quoted, value})
                             : quoted + ": " + read.reason});
        return;
    }
    if (!event.rule || !IsYearly(event.rule->value)) {
        records.skipped.push_back({event.line, Fill(_("%s is not a yearly event"), {quoted})});
        return;
    }
    year_month_day born = *read.date;
    // The server's events start in a year of its own; the birth year stands beside it.
    if (marks.year) {
        born = year{*marks.year} / born.month() / born.day();
        if (!born.ok()) {
            records.skipped.push_back(
                {event.line, quoted + ": '" + IsoDate(born) + "' is not a valid date"});
            return;
        }
    }
    records.found.push_back({event.line, Birthday{name, born}});
}

} // namespace

BirthdayRecords ReadICalendar(std::string_view text) {
    BirthdayRecords records;
    std::optional<Event> event;
    // Components nest (an alarm inside an event): only the event's own properties count.
    std::vector<std::string> open;
    for (ContentLine& line : ReadContentLines(WithoutByteOrderMark(text))) {
        if (line.name == "BEGIN") {
            std::string component;
            for (const char c : line.value)
                component += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
            if (component == "VEVENT" && !event)
                event = Event{line.line, {}, {}, {}, {}, {}};
            open.push_back(std::move(component));
            continue;
        }
        if (line.name == "END") {
            if (!open.empty()) {
                if (open.back() == "VEVENT" && event) {
                    // Only the event that was opened last closes here.
                    bool nestedEvent = false;
                    for (std::size_t i = 0; i + 1 < open.size(); ++i)
                        nestedEvent = nestedEvent || open[i] == "VEVENT";
                    if (!nestedEvent) {
                        Finish(*event, records);
                        event.reset();
                    }
                }
                open.pop_back();
            }
            continue;
        }
        if (!event || open.empty() || open.back() != "VEVENT")
            continue;
        if (line.name == "SUMMARY" && !event->summary)
            event->summary = std::move(line);
        else if (line.name == "DTSTART" && !event->start)
            event->start = std::move(line);
        else if (line.name == "RRULE" && !event->rule)
            event->rule = std::move(line);
        else if (line.name == "STATUS" && !event->status)
            event->status = std::move(line);
        else if (line.name.starts_with("X-"))
            event->extensions.push_back(std::move(line));
    }
    if (event)
        records.skipped.push_back({event->line, _("the event is not closed (END:VEVENT)")});
    return records;
}

namespace {

// The most bytes PutPersonUid writes for a name of that size.
std::size_t PersonUidRoom(std::size_t nameSize) {
    // The date and '-', three bytes for each of the name's and one over (each byte's text is
    // written whole, four bytes at once), "+N" and "@keldora".
    return 9 + 3 * nameSize + 1 + 1 + std::numeric_limits<std::size_t>::digits10 + 1 + 8;
}

// Writes the UID as PersonUid gives it at to, which has PersonUidRoom; returns the end. escaped
// tells whether the name holds a byte that a text value escapes (AppendEscapedText), which the
// same look-up tells, and utf8 the state of IsValidUtf8's machine after the name. A calendar of a
// million people writes one for each, so each byte's text is looked up in a table and written in
// place: byte by byte, with a test for each, it took a fifth of a long calendar's time.
char* PutPersonUid(char* to, std::string_view name, year_month_day date, std::size_t occurrence,
                   bool& escaped, std::uint64_t& utf8) {
    // Letters, digits and "-._~" stand as they are, every other byte as %XX: the name can be told
    // back from the UID, so different people never share one, and the UID holds nothing that a
    // calendar would have to escape or that a server's file name or address could not. A byte's
    // entry is one word: the four bytes written (its text and what the next byte's overwrites),
    // the text's length, and whether a text value escapes the byte.
    constexpr int SizeShift = 32;
    constexpr std::uint64_t Escaped = std::uint64_t{1} << 40;
    static constexpr auto Bytes = [] {
        constexpr char Hex[] = "0123456789ABCDEF";
        std::array<std::uint64_t, 256> bytes{};
        for (unsigned c = 0; c < 256; ++c) {
            const bool stands = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
            // The bytes in the order they are stored.
            const auto at = [](unsigned byte, unsigned place) {
                return std::uint64_t{byte}
                       << (std::endian::native == std::endian::little ? 8 * place
                                                                      : 8 * (3 - place));
            };
            const std::uint64_t written =
                stands ? at(c, 0)
                       : at('%', 0) | at(static_cast<unsigned char>(Hex[c >> 4]), 1) |
                             at(static_cast<unsigned char>(Hex[c & 0xF]), 2);
            const bool escapes = c == '\\' || c == ',' || c == ';' || c == '\r' || c == '\n';
            bytes[c] =
                written | (std::uint64_t{stands ? 1u : 3u} << SizeShift) | (escapes ? Escaped : 0);
        }
        return bytes;
    }();
    to = PutBasicIsoDate(to, date);
    *to++ = '-';
    // The UTF-8 check waits on nothing the writing does: checked apart, it was a tenth of a long
    // calendar's time, which the writing of each byte now hides. What is told of every byte is
    // gathered in locals, kept in registers: through the references, each byte waited for the
    // one before to be stored.
    std::uint64_t any = 0;
    std::uint64_t state = utf8_machine::Start;
    for (const char c : name) {
        const std::uint64_t byte = Bytes[static_cast<unsigned char>(c)];
        const auto written = static_cast<std::uint32_t>(byte);
        std::memcpy(to, &written, sizeof written);
        to += (byte >> SizeShift) & 3;
        any |= byte;
        state = utf8_machine::Step(state, static_cast<unsigned char>(c));
    }
    escaped = (any & Escaped) != 0;
    utf8 = state;
    // '+' never stands bare in the name's part, so "Anna" twice is not "Anna+2".
    if (occurrence > 1) {
        *to++ = '+';
        to = std::to_chars(to, to + std::numeric_limits<std::size_t>::digits10 + 1, occurrence).ptr;
    }
    std::memcpy(to, "@keldora", 8);
    return to + 8;
}

char* Put(char* to, std::string_view text) {
    std::memcpy(to, text.data(), text.size());
    return to + text.size();
}

// The line of ASCII alone at [line, end) folded where it stands as AppendFolded folds it (at
// every MaxLineBytes, as no UTF-8 sequence is to be kept whole), and its CR LF put after it;
// returns the end. There must be room for 3 bytes for each fold and 2 more. Each part after a
// fold is moved on, the last one first, so that no part is written over before it is moved.
char* FoldInPlace(char* line, char* end) {
    const auto size = static_cast<std::size_t>(end - line);
    const std::size_t folds =
        size > MaxLineBytes ? (size - MaxLineBytes + MaxLineBytes - 2) / (MaxLineBytes - 1) : 0;
    for (std::size_t fold = folds; fold > 0; --fold) {
        const std::size_t start = MaxLineBytes + (fold - 1) * (MaxLineBytes - 1);
        const std::size_t length = (fold == folds ? size : start + MaxLineBytes - 1) - start;
        std::memmove(line + start + 3 * fold, line + start, length);
        std::memcpy(line + start + 3 * (fold - 1), "\r\n ", 3);
    }
    return Put(end + 3 * folds, "\r\n"sv);
}

} // namespace

std::string PersonUid(std::string_view name, std::chrono::year_month_day date,
                      std::size_t occurrence) {
    std::string uid(PersonUidRoom(name.size()), '\0');
    bool escaped = false;
    std::uint64_t utf8 = 0;
    uid.resize(static_cast<std::size_t>(
        PutPersonUid(uid.data(), name, date, occurrence, escaped, utf8) - uid.data()));
    return uid;
}

namespace {

// The event, or, when utf8Only and the name is not UTF-8, nothing (false).
bool AppendEvent(std::string& out, std::string_view name, year_month_day date,
                 std::size_t occurrence, std::string_view stamp, bool utf8Only) {
    constexpr std::string_view UidName = "UID:";
    constexpr std::string_view Begin = "BEGIN:VEVENT\r\n";
    constexpr std::string_view StampName = "DTSTAMP:";
    constexpr std::string_view StartName = "\r\nDTSTART;VALUE=DATE:";
    constexpr std::string_view SummaryName = "SUMMARY:";
    constexpr std::string_view End = "\r\nTRANSP:TRANSPARENT\r\nEND:VEVENT\r\n";
    // A yearly rule skips the years without 29 February; the last day of February is that
    // birthday in every year.
    const bool leapDay = date.month() == February && date.day() == day{29};
    const std::string_view rule = leapDay ? "\r\nRRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1\r\n"sv
                                          : "\r\nRRULE:FREQ=YEARLY\r\n"sv;
    const std::size_t uidRoom = UidName.size() + PersonUidRoom(name.size());
    bool escaped = false;
    std::uint64_t utf8 = 0;
    if (StampName.size() + stamp.size() <= MaxLineBytes &&
        SummaryName.size() + name.size() <= MaxLineBytes) {
        // Nearly every event: only the UID is folded, and the whole event is written in place
        // at once, the UID folded where it stands. A call to append each piece took a third of a
        // long calendar's time, and the UID's copy from a buffer of its own a twentieth.
        const std::size_t at = out.size();
        out.resize(at + Begin.size() + uidRoom + 3 * (uidRoom / (MaxLineBytes - 1)) + 2 +
                   StampName.size() + stamp.size() + StartName.size() + 8 + rule.size() +
                   SummaryName.size() + name.size() + End.size());
        char* const uidLine = Put(out.data() + at, Begin);
        char* to = PutPersonUid(Put(uidLine, UidName), name, date, occurrence, escaped, utf8);
        if (!escaped && utf8_machine::Ended(utf8)) {
            to = FoldInPlace(uidLine, to);
            // The UID starts with the date as DTSTART writes it, before any fold.
            const std::string_view basicDate(uidLine + UidName.size(), 8);
            to = Put(Put(Put(Put(to, StampName), stamp), StartName), basicDate);
            to = Put(Put(Put(Put(to, rule), SummaryName), name), End);
            out.resize(static_cast<std::size_t>(to - out.data()));
            return true;
        }
        out.resize(at);
    }
    // The UID line is made in a buffer that the thread keeps, rather than in fresh memory.
    thread_local std::string uid;
    if (uid.size() < uidRoom)
        uid.resize(2 * uidRoom);
    const std::string_view uidLine(
        uid.data(), static_cast<std::size_t>(PutPersonUid(Put(uid.data(), UidName), name, date,
                                                          occurrence, escaped, utf8) -
                                             uid.data()));
    if (utf8Only && !utf8_machine::Ended(utf8))
        return false;
    out += Begin;
    AppendFolded(out, uidLine);
    std::string line(StampName);
    AppendFolded(out, line.append(stamp));
    out.append(StartName.substr(2)).append(uidLine.substr(UidName.size(), 8)).append(rule);
    line.assign(SummaryName);
    AppendEscapedText(line, name);
    AppendFolded(out, line);
    out += End.substr(2);
    return true;
}

} // namespace

void AppendICalendarEvent(std::string& out, std::string_view name,
                          const std::optional<year_month_day>& date, std::size_t occurrence,
                          std::string_view stamp) {
    if (date)
        AppendEvent(out, name, *date, occurrence, stamp, false);
}

bool AppendICalendarEventIfUtf8(std::string& out, std::string_view name, year_month_day date,
                                std::size_t occurrence, std::string_view stamp) {
    return AppendEvent(out, name, date, occurrence, stamp, true);
}

std::string WriteICalendar(const std::vector<ExportedPerson>& people, std::string_view stamp) {
    std::string out(ICalendarHead);
    // A person listed twice (the same name and date) gets a second UID of their own.
    std::map<std::string, std::size_t> seen;
    for (const ExportedPerson& person : people)
        if (person.date)
            AppendICalendarEvent(out, person.name, person.date,
                                 ++seen[BasicIsoDate(*person.date) + '\n' + person.name], stamp);
    out += ICalendarTail;
    return out;
}

} // namespace keldora
