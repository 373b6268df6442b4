#include "DateText.h"

#include "DatePattern.h"
#include "Errors.h"
#include "Translate.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cwchar>

namespace keldora {

using namespace std::chrono;

namespace {

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

void AppendNumber(std::string& out, int number, int minDigits) {
    char digits[16];
    const int length = std::snprintf(digits, sizeof digits, "%0*d", minDigits, number);
    out.append(digits, static_cast<std::size_t>(length));
}

// The length in bytes of the first maxCharacters characters of text, by the locale's character
// set (LC_CTYPE), so that a cut never ends inside a character. A byte that starts no character
// counts as one, and so does each byte of a character cut short at the end.
std::size_t BytesOfCharacters(std::string_view text, std::size_t maxCharacters) {
    std::mbstate_t state{};
    std::size_t pos = 0;
    for (std::size_t count = 0; count < maxCharacters && pos < text.size(); ++count) {
        const std::size_t length =
            std::mbrtowc(nullptr, text.data() + pos, text.size() - pos, &state);
        if (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2)) {
            state = std::mbstate_t{};
            ++pos;
        } else {
            pos += length == 0 ? 1 : length;
        }
    }
    return pos;
}

enum class DateOrder { DayMonthYear, MonthDayYear, YearMonthDay };

// The first of the letters d, m, y and e anywhere in the pattern decides.
DateOrder DateOrderOf(std::string_view pattern) {
    for (const char c : pattern) {
        switch (AsciiLower(c)) {
        case 'd':
            return DateOrder::DayMonthYear;
        case 'm':
            return DateOrder::MonthDayYear;
        case 'y':
        case 'e':
            return DateOrder::YearMonthDay;
        default:
            break;
        }
    }
    return DateOrder::MonthDayYear;
}

// Reads a date text left to right: numbers, blanks (spaces only) and the separator.
class DateTextReader {
public:
    DateTextReader(std::string_view text, char separator) : text_(text), separator_(separator) {}

    void SkipBlanks() {
        while (pos_ < text_.size() && text_[pos_] == ' ')
            ++pos_;
    }

    bool SkipSeparator() {
        if (pos_ < text_.size() && text_[pos_] == separator_) {
            ++pos_;
            return true;
        }
        return false;
    }

    // Blanks, then digits until a non-digit, the end, or a value of 1000 or more.
    bool ReadNumber(int& value, int& digitCount) {
        SkipBlanks();
        value = 0;
        digitCount = 0;
        while (pos_ < text_.size() && value < 1000 && text_[pos_] >= '0' && text_[pos_] <= '9') {
            value = value * 10 + (text_[pos_] - '0');
            ++digitCount;
            ++pos_;
        }
        return digitCount > 0;
    }

    bool AtEnd() const { return pos_ == text_.size(); }
    std::size_t Position() const { return pos_; }
    void Rewind(std::size_t pos) { pos_ = pos; }

private:
    std::string_view text_;
    char separator_;
    std::size_t pos_ = 0;
};

} // namespace

int InCenturyWindow(int year, int currentYear) {
    const int base = currentYear - 50;
    year += base / 100 * 100;
    if (year < base)
        year += 100;
    return year;
}

std::string FormatDateText(DateValue value, const ShortDateFormat& format, YearDigits yearDigits) {
    if (!IsDateValueInRange(value))
        throw EConvertError(_("Date value outside the years 1 to 9999"));
    const year_month_day date = DecodeDateValue(value).date;
    const int yearNumber = static_cast<int>(date.year());
    const auto monthNumber = static_cast<unsigned>(date.month());
    const auto dayNumber = static_cast<int>(static_cast<unsigned>(date.day()));
    const unsigned weekdayIndex = weekday{sys_days{date}}.c_encoding(); // 0 is Sunday

    // No character takes more than MB_CUR_MAX bytes: past this much, the rest is cut anyway.
    const std::size_t enoughBytes = MaxDateTextLength * MB_CUR_MAX;
    std::string out;
    WalkDatePattern(format.pattern, [&](const PatternToken& token) {
        if (out.size() >= enoughBytes)
            return;
        switch (token.part) {
        case PatternPart::Day:
            if (token.length <= 2)
                AppendNumber(out, dayNumber, static_cast<int>(token.length));
            else
                out +=
                    (token.length == 3 ? format.shortDayNames : format.longDayNames)[weekdayIndex];
            break;
        case PatternPart::Month:
            if (token.length <= 2)
                AppendNumber(out, static_cast<int>(monthNumber), static_cast<int>(token.length));
            else
                out += (token.length == 3 ? format.shortMonthNames
                                          : format.longMonthNames)[monthNumber - 1];
            break;
        case PatternPart::Year:
            if (token.length <= 2 && yearDigits == YearDigits::AsPattern)
                AppendNumber(out, yearNumber % 100, 2);
            else
                AppendNumber(out, yearNumber, 4);
            break;
        case PatternPart::Separator:
            out.append(token.length, format.separator);
            break;
        case PatternPart::Dropped:
            break;
        case PatternPart::Literal:
            out.append(token.text);
            break;
        }
    });
    out.resize(BytesOfCharacters(out, MaxDateTextLength));
    return out;
}

std::string FormatDateText(DateValue value) {
    return FormatDateText(value, CurrentShortDateFormat());
}

DateValue ParseDateText(std::string_view text, const ShortDateFormat& format, int currentYear) {
    return EncodeDateValue(ParseDateTextDay(text, format, currentYear));
}

namespace {

// The two digits at text[at, at + 2) as a number, or -1 when one of them is no digit.
int TwoDigits(std::string_view text, std::size_t at) {
    const auto digit = [&](std::size_t i) { return static_cast<unsigned>(text[i] - '0'); };
    const unsigned high = digit(at);
    const unsigned low = digit(at + 1);
    return high < 10 && low < 10 ? static_cast<int>(high * 10 + low) : -1;
}

// A date text as the lists store it, two digits for the day and the month and four for the year
// with a separator between, that is a valid date: what nearly every entry of a long list is. The
// general reader below reads such a text as the same date; a million of them read that way took a
// tenth of list's time. False for any other text, and for a separator that the general reader
// treats otherwise (a blank, which it skips, or a digit). The date goes to date rather than into
// an optional: GCC stored an optional's flag and date apart and read them back as one word, which
// the processor cannot take from its pending stores (half of this function's time in a long list).
bool StoredDateText(std::string_view text, char separator, DateOrder order, year_month_day& date) {
    if (text.size() != 10 || separator == ' ' || (separator >= '0' && separator <= '9'))
        return false;
    const bool yearFirst = order == DateOrder::YearMonthDay;
    const std::size_t firstSeparator = yearFirst ? 4 : 2;
    if (text[firstSeparator] != separator || text[firstSeparator + 3] != separator)
        return false;
    const std::size_t yearAt = yearFirst ? 0 : 6;
    const int yearHigh = TwoDigits(text, yearAt);
    const int yearLow = TwoDigits(text, yearAt + 2);
    const int first = TwoDigits(text, yearFirst ? 5 : 0);
    const int second = TwoDigits(text, yearFirst ? 8 : 3);
    if (yearHigh < 0 || yearLow < 0 || first < 0 || second < 0)
        return false;
    const int y = yearHigh * 100 + yearLow;
    const int m = order == DateOrder::DayMonthYear ? second : first;
    const int d = order == DateOrder::DayMonthYear ? first : second;
    if (y < 1 || m < 1 || m > 12 || d < 1)
        return false;
    date = year_month_day{year{y}, month{static_cast<unsigned>(m)},
                          std::chrono::day{static_cast<unsigned>(d)}};
    return date.ok();
}

// Any date text, by the rules that ParseDateText documents. Kept out of ParseDateTextDay, so that a
// stored date text pays for none of its set-up.
[[gnu::noinline]] year_month_day ParseAnyDateText(std::string_view text,
                                                  const ShortDateFormat& format, int currentYear) {
    const auto fail = [&] { return EConvertError::InvalidDate(text); };
    DateTextReader reader(text, format.separator);

    int first = 0, second = 0, third = 0;
    int firstDigits = 0, secondDigits = 0, thirdDigits = 0;
    if (!reader.ReadNumber(first, firstDigits))
        throw fail();
    reader.SkipBlanks();
    if (!reader.SkipSeparator() || !reader.ReadNumber(second, secondDigits))
        throw fail();
    const std::size_t afterSecond = reader.Position();
    reader.SkipBlanks();
    const bool threeNumbers = reader.SkipSeparator();
    if (threeNumbers) {
        if (!reader.ReadNumber(third, thirdDigits))
            throw fail();
    } else {
        reader.Rewind(afterSecond);
    }
    reader.SkipBlanks();
    reader.SkipSeparator();
    reader.SkipBlanks();
    if (!reader.AtEnd())
        throw fail();

    const DateOrder order = DateOrderOf(format.pattern);
    int y = currentYear, m = 0, d = 0;
    if (threeNumbers) {
        int yearDigits = 0;
        switch (order) {
        case DateOrder::DayMonthYear:
            d = first, m = second, y = third, yearDigits = thirdDigits;
            break;
        case DateOrder::MonthDayYear:
            m = first, d = second, y = third, yearDigits = thirdDigits;
            break;
        case DateOrder::YearMonthDay:
            y = first, m = second, d = third, yearDigits = firstDigits;
            break;
        }
        if (yearDigits <= 2)
            y = InCenturyWindow(y, currentYear);
    } else if (order == DateOrder::DayMonthYear) {
        d = first, m = second;
    } else {
        m = first, d = second;
    }

    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31)
        throw fail();
    const year_month_day date{year{y}, month{static_cast<unsigned>(m)},
                              std::chrono::day{static_cast<unsigned>(d)}};
    if (!date.ok())
        throw fail();
    return date;
}

} // namespace

year_month_day ParseDateTextDay(std::string_view text, const ShortDateFormat& format,
                                int currentYear) {
    year_month_day stored;
    if (StoredDateText(text, format.separator, DateOrderOf(format.pattern), stored))
        return stored;
    return ParseAnyDateText(text, format, currentYear);
}

DateValue ParseDateText(std::string_view text) {
    return ParseDateText(text, CurrentShortDateFormat(), LocalCurrentYear());
}

int LocalCurrentYear() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
}

} // namespace keldora
