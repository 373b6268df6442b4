#include "ICalendarFile.h"

#include "BirthdayCalendars.h"
#include "ContentLines.h"
#include "Translate.h"

#include <array>
#include <cstdint>
#include <cstring>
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

// Appends the UID as PersonUid gives it; true when the name holds a byte that a text value
// escapes (AppendEscapedText), which the same look-up tells. A calendar of a million people
// writes one for each, so each byte's text is looked up in a table and written in place with
// room for the longest: byte by byte, with a test for each, it took a fifth of a long calendar's
// time.
bool AppendPersonUid(std::string& uid, std::string_view name, year_month_day date,
                     std::size_t occurrence) {
    // Letters, digits and "-._~" stand as they are, every other byte as %XX: the name can be told
    // back from the UID, so different people never share one, and the UID holds nothing that a
    // calendar would have to escape or that a server's file name or address could not.
    struct Written {
        char text[3];
        std::uint8_t size;
    };
    struct Byte {
        Written written;
        bool escaped; // in a text value
    };
    static constexpr auto Bytes = [] {
        constexpr char Hex[] = "0123456789ABCDEF";
        std::array<Byte, 256> bytes{};
        for (int c = 0; c < 256; ++c) {
            const bool stands = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
            bytes[static_cast<std::size_t>(c)] = {
                stands ? Written{{static_cast<char>(c), 0, 0}, 1}
                       : Written{{'%', Hex[c >> 4], Hex[c & 0xF]}, 3},
                c == '\\' || c == ',' || c == ';' || c == '\r' || c == '\n'};
        }
        return bytes;
    }();
    AppendBasicIsoDate(uid, date);
    uid += '-';
    const std::size_t start = uid.size();
    // Three bytes for each, and one over: each byte's text is written whole, four bytes at once.
    uid.resize(start + 3 * name.size() + 1);
    char* to = uid.data() + start;
    bool escaped = false;
    for (const char c : name) {
        const Byte& byte = Bytes[static_cast<unsigned char>(c)];
        std::memcpy(to, &byte.written, sizeof byte.written);
        to += byte.written.size;
        escaped |= byte.escaped;
    }
    uid.resize(static_cast<std::size_t>(to - uid.data()));
    // '+' never stands bare in the name's part, so "Anna" twice is not "Anna+2".
    if (occurrence > 1)
        uid.append("+"sv).append(std::to_string(occurrence));
    uid += "@keldora"sv;
    return escaped;
}

} // namespace

std::string PersonUid(std::string_view name, std::chrono::year_month_day date,
                      std::size_t occurrence) {
    std::string uid;
    AppendPersonUid(uid, name, date, occurrence);
    return uid;
}

void AppendICalendarEvent(std::string& out, std::string_view name,
                          std::optional<year_month_day> date, std::size_t occurrence,
                          std::string_view stamp) {
    if (!date)
        return;
    out += "BEGIN:VEVENT\r\n"sv;
    // Each line is joined in one buffer that the thread keeps, rather than in fresh memory.
    thread_local std::string line;
    line.assign("UID:"sv);
    const bool escaped = AppendPersonUid(line, name, *date, occurrence);
    AppendFolded(out, line);
    // The UID starts with the date as DTSTART writes it.
    const std::string_view basicDate = std::string_view(line).substr(4, 8);
    constexpr std::string_view StampName = "DTSTAMP:";
    if (StampName.size() + stamp.size() <= MaxLineBytes) { // a line that is never folded
        out.append(StampName).append(stamp).append("\r\n"sv);
    } else {
        std::string stampLine(StampName);
        AppendFolded(out, stampLine.append(stamp));
    }
    // A yearly rule skips the years without 29 February; the last day of February is that
    // birthday in every year. The line ends and the rule go in with the lines around them.
    const bool leapDay = date->month() == February && date->day() == day{29};
    out.append("DTSTART;VALUE=DATE:"sv).append(basicDate);
    out += leapDay ? "\r\nRRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1\r\n"sv
                   : "\r\nRRULE:FREQ=YEARLY\r\n"sv;
    constexpr std::string_view SummaryName = "SUMMARY:";
    constexpr std::string_view End = "TRANSP:TRANSPARENT\r\nEND:VEVENT\r\n";
    if (!escaped && SummaryName.size() + name.size() <= MaxLineBytes) { // as it is, not folded
        out.append(SummaryName).append(name).append("\r\n"sv).append(End);
    } else {
        line.assign(SummaryName);
        AppendEscapedText(line, name);
        AppendFolded(out, line);
        out += End;
    }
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
