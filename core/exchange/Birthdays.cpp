/*
 * Turns ISO 8601 birthday text into a calendar date or a message saying why it cannot be used, and
 * writes dates back as digits. Reading checks any time of day first, cuts it off, and then takes
 * the date apart by its length and hyphens. The writers all go through one helper and differ only
 * in whether they append to a string, build a new one or fill the caller's buffer. Small checks on
 * names and text trimming stand beside them; the trimming functions return views into the caller's
 * text, which must outlive them.
 */
#include "Birthdays.h"
#include "IsoDate.h"
#include "Translate.h"

#include <array>
#include <cstring>
#include <optional>

namespace keldora {

using namespace std::chrono;

namespace {

bool AllDigits(std::string_view text) {
    if (text.empty())
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Expects digits only, so callers test with AllDigits first. They pass four digits at most, which
// cannot overflow.
unsigned DigitsValue(std::string_view digits) {
    unsigned value = 0;
    for (const char c : digits)
        value = value * 10 + static_cast<unsigned>(c - '0');
    return value;
}

// Other means the text does not have the form of a time at all; OutOfRange means the form is right
// but a number is too large, as in 25:00.
enum class TimePart { Other, OutOfRange, Valid };

// Two digits at text's front, taken off it, when they are there and at most max.
std::optional<unsigned> TakeTwoDigits(std::string_view& text, unsigned max, bool& outOfRange) {
    if (text.size() < 2 || !AllDigits(text.substr(0, 2)))
        return std::nullopt;
    const unsigned value = DigitsValue(text.substr(0, 2));
    text.remove_prefix(2);
    // Too large a value is noted but still taken, so that reading goes on and a wrong form later
    // in the text can still turn the result into Other. The flag is never cleared here.
    outOfRange = outOfRange || value > max;
    return value;
}

// What follows a date's 'T': hh, hhmm or hhmmss, or the same with colons; a fraction of the last
// part after '.' or ','; then Z or an offset (+hh, +hhmm, +hh:mm, or '-'). Every field is checked:
// hours to 23 (24:00 for the day's end), minutes to 59, seconds to 60 (a leap second).
TimePart ReadTimePart(std::string_view text) {
    bool outOfRange = false;
    const auto hour = TakeTwoDigits(text, 24, outOfRange);
    if (!hour)
        return TimePart::Other;
    // The character after the hour settles the style for the rest: with colons, "12:30" stops
    // cleanly after the minutes but "12:" is Other; without them, "1230" simply runs out of
    // digits.
    const bool colons = text.starts_with(':');
    unsigned rest = 0; // minutes and seconds, all zero for 24:00
    for (const unsigned max : {59u, 60u}) {
        if (colons) {
            if (!text.starts_with(':'))
                break;
            text.remove_prefix(1);
        }
        const auto value = TakeTwoDigits(text, max, outOfRange);
        if (!value) {
            if (colons)
                return TimePart::Other;
            break;
        }
        rest += *value;
    }
    if (!text.empty() && (text.front() == '.' || text.front() == ',')) {
        text.remove_prefix(1);
        std::size_t digits = 0;
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
            ++digits;
        if (digits == 0)
            return TimePart::Other;
        // Adds 1 when the fraction has a nonzero digit, so 24:00:00.000 stays valid while
        // 24:00:00.5 is out of range.
        rest += text.substr(0, digits).find_first_not_of('0') != std::string_view::npos;
        text.remove_prefix(digits);
    }
    if (text == "Z" || text == "z") {
        text = {};
    } else if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        text.remove_prefix(1);
        if (!TakeTwoDigits(text, 23, outOfRange))
            return TimePart::Other;
        if (text.starts_with(':'))
            text.remove_prefix(1);
        if (!text.empty() && !TakeTwoDigits(text, 59, outOfRange))
            return TimePart::Other;
    }
    // Leftovers mean a mixed or foreign form, such as "1230:15", where the colon comes after a
    // start without colons.
    if (!text.empty())
        return TimePart::Other;
    if (*hour == 24 && rest != 0)
        outOfRange = true;
    return outOfRange ? TimePart::OutOfRange : TimePart::Valid;
}

std::string Quoted(std::string_view text) {
    std::string quoted = "'";
    quoted += text;
    quoted += '\'';
    return quoted;
}

} // namespace

// There are three outcomes: a date; no date but a message, for text that is recognised yet
// unusable; and neither, for text that is not in this format. A time and its offset are checked
// but never move the day, so "1990-05-17T23:00-05:00" is 17 May 1990.
IsoBirthday ReadIsoBirthday(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    // Kept for the messages, which quote the time too although text loses it below.
    const std::string_view whole = text;
    if (const std::size_t t = text.find_first_of("Tt"); t != std::string_view::npos) {
        switch (ReadTimePart(text.substr(t + 1))) {
        case TimePart::Other:
            return {};
        case TimePart::OutOfRange:
            return {std::nullopt, Fill(_("%s is not a valid time of day"), {Quoted(whole)})};
        case TimePart::Valid:
            break;
        }
        text = text.substr(0, t);
    }
    if (text.starts_with("--")) {
        const std::string_view rest = text.substr(2);
        if ((rest.size() == 4 && AllDigits(rest)) ||
            (rest.size() == 5 && rest[2] == '-' && AllDigits(rest.substr(0, 2)) &&
             AllDigits(rest.substr(3))))
            return {std::nullopt,
                    Fill(_("a birthday without a year (%s) cannot be listed"), {Quoted(whole)})};
        return {};
    }
    std::string_view y, m, d;
    if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
        y = text.substr(0, 4);
        m = text.substr(5, 2);
        d = text.substr(8, 2);
    } else if (text.size() == 8) {
        y = text.substr(0, 4);
        m = text.substr(4, 2);
        d = text.substr(6, 2);
    } else {
        return {};
    }
    // The length alone proves little: "90-05-17" also has eight characters, but its year part
    // "90-0" fails here and the text counts as another format.
    if (!AllDigits(y) || !AllDigits(m) || !AllDigits(d))
        return {};
    const year_month_day date{year{static_cast<int>(DigitsValue(y))}, month{DigitsValue(m)},
                              day{DigitsValue(d)}};
    // Catches days such as 30 February. Year 0 needs its own test because chrono accepts it as a
    // valid year.
    if (!date.ok() || date.year() < year{1})
        return {std::nullopt, Quoted(whole) + " is not a valid date"};
    return {date, {}};
}

namespace {
// The date's numbers, with hyphens or without, at to; their length.
std::size_t PutDateDigits(char* to, year_month_day date, bool hyphens) {
    if (hyphens) {
        WriteIsoDate(date, to);
        return IsoDateLength;
    }
    WriteBasicIsoDate(date, to);
    return BasicIsoDateLength;
}
} // namespace

std::string IsoDate(year_month_day date) {
    std::string text;
    AppendIsoDate(text, date);
    return text;
}

std::string BasicIsoDate(year_month_day date) {
    std::string text;
    AppendBasicIsoDate(text, date);
    return text;
}

void AppendIsoDate(std::string& out, year_month_day date) {
    // Exactly the length of the hyphenated form, with no terminating NUL. The digits are written
    // while the arguments are evaluated, before append reads them.
    char digits[10];
    out.append(digits, PutDateDigits(digits, date, true));
}

// The caller provides room for ten characters; the returned pointer is just past the last one,
// ready for the next write, and no NUL is added.
char* PutIsoDate(char* to, year_month_day date) {
    return to + PutDateDigits(to, date, true);
}

char* PutBasicIsoDate(char* to, year_month_day date) {
    return to + PutDateDigits(to, date, false);
}

void AppendBasicIsoDate(std::string& out, year_month_day date) {
    char digits[8];
    out.append(digits, PutDateDigits(digits, date, false));
}

// Gives the first problem found, or nothing for a usable name. The message for a line break quotes
// only the part before it, so the message itself stays on one line.
std::optional<std::string> NameProblem(std::string_view name) {
    if (name.empty())
        return _("no name");
    if (name.find_first_of(std::string_view("\r\n", 2)) != std::string_view::npos)
        return Fill(_("the name %s... holds a line break"),
                    {Quoted(name.substr(0, name.find_first_of("\r\n")))});
    if (name.find('\0') != std::string_view::npos)
        return _("the name holds a NUL byte");
    return std::nullopt;
}

// Strips spaces and tabs but not line breaks; text of blanks alone becomes empty.
std::string_view TrimmedBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Removes one leading UTF-8 mark at most; other text comes back unchanged.
std::string_view WithoutByteOrderMark(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    return text;
}

} // namespace keldora
