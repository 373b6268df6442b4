/*
 * Tells which number of a numeric date is the day, the month and the year, and turns the three
 * into a checked date. SplitNumericDate cuts the text into views, which last only as long as the
 * text does; the functions after it judge those fields. The order to read them in can come from
 * OrderProvenBy, where a date settles it, or from DateOrderOf and the locale's pattern, and
 * ReadNumericDate applies it unless the date's own shape overrules it.
 */
#include "CsvDates.h"

#include "DateText.h"

#include <algorithm>
#include <charconv>

namespace keldora {

using namespace std::chrono;

namespace {

bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Takes digits already checked by SplitNumericDate, at most four, so the value cannot overflow.
int Number(std::string_view digits) {
    int value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return value;
}

} // namespace

DateOrder DateOrderOf(const ShortDateFormat& format) {
    // npos is the largest value, so a field the pattern lacks sorts last: "dd/MM/yyyy" gives 0, 3
    // and 6, day first, while an empty pattern gives three npos, no comparison holds, and the
    // month comes first.
    std::size_t dayAt = std::string::npos, monthAt = std::string::npos, yearAt = std::string::npos;
    bool quoted = false;
    char quote = 0;
    for (std::size_t i = 0; i < format.pattern.size(); ++i) {
        const char c = format.pattern[i];
        if (quoted) {
            quoted = c != quote;
            continue;
        }
        if (c == '\'' || c == '"') {
            quoted = true;
            quote = c;
        } else if ((c == 'd' || c == 'D') && dayAt == std::string::npos) {
            dayAt = i;
        } else if ((c == 'm' || c == 'M') && monthAt == std::string::npos) {
            monthAt = i;
        } else if ((c == 'y' || c == 'Y') && yearAt == std::string::npos) {
            yearAt = i;
        }
    }
    if (yearAt < monthAt && yearAt < dayAt)
        return DateOrder::YearMonthDay;
    if (dayAt < monthAt)
        return DateOrder::DayMonthYear;
    return DateOrder::MonthDayYear;
}

std::optional<NumericDate> SplitNumericDate(std::string_view text) {
    const std::size_t first = text.find_first_of("./-");
    if (first == std::string_view::npos)
        return std::nullopt;
    NumericDate date;
    date.separator = text[first];
    const std::size_t second = text.find(date.separator, first + 1);
    if (second == std::string_view::npos)
        return std::nullopt;
    date.fields[0] = text.substr(0, first);
    date.fields[1] = text.substr(first + 1, second - first - 1);
    date.fields[2] = text.substr(second + 1);
    // Empty fields are refused, and so is a third separator: "1/2/93/4" leaves "93/4" as the last
    // field.
    for (const std::string_view field : date.fields)
        if (!AllDigits(field) || field.size() > 4)
            return std::nullopt;
    return date;
}

bool IsNoDatePlaceholder(std::string_view text) {
    const auto date = SplitNumericDate(text);
    if (!date)
        return false;
    if (std::all_of(std::begin(date->fields), std::end(date->fields),
                    [](std::string_view field) { return Number(field) == 0; }))
        return true;
    // 4501-01-01, the date that stands for none, in whatever order it was written.
    int years = 0, ones = 0;
    for (const std::string_view field : date->fields) {
        years += Number(field) == 4501;
        ones += Number(field) == 1;
    }
    return years == 1 && ones == 2;
}

std::optional<DateOrder> OrderProvenBy(const NumericDate& date) {
    // ReadNumericDate reads such dates in a fixed order, so they say nothing about the slashed
    // ones.
    if (date.fields[0].size() > 2 || date.separator == '.')
        return std::nullopt;
    const int first = Number(date.fields[0]);
    const int second = Number(date.fields[1]);
    // 13/2/93 proves day first and 2/13/93 month first; 2/3/93 reads both ways and 13/13/93
    // neither, so they prove nothing.
    if (first > 12 && first <= 31 && second >= 1 && second <= 12)
        return DateOrder::DayMonthYear;
    if (second > 12 && second <= 31 && first >= 1 && first <= 12)
        return DateOrder::MonthDayYear;
    return std::nullopt;
}

IsoBirthday ReadNumericDate(std::string_view text, const NumericDate& date, DateOrder order,
                            int currentYear) {
    if (date.fields[0].size() > 2)
        order = DateOrder::YearMonthDay;
    else if (date.separator == '.')
        order = DateOrder::DayMonthYear;
    std::string_view y, m, d;
    switch (order) {
    case DateOrder::DayMonthYear:
        d = date.fields[0], m = date.fields[1], y = date.fields[2];
        break;
    case DateOrder::MonthDayYear:
        m = date.fields[0], d = date.fields[1], y = date.fields[2];
        break;
    case DateOrder::YearMonthDay:
        y = date.fields[0], m = date.fields[1], d = date.fields[2];
        break;
    }
    const bool readable = y.size() != 3 && m.size() <= 2 && d.size() <= 2;
    const int yearNumber = y.size() <= 2 ? InCenturyWindow(Number(y), currentYear) : Number(y);
    // std::chrono::day is spelled out because the variable being declared already hides the type's
    // name.
    const year_month_day day{year{yearNumber}, month{static_cast<unsigned>(Number(m))},
                             std::chrono::day{static_cast<unsigned>(Number(d))}};
    // Year 0 is a valid chrono year, so ok() would let it pass; 31/2/1993 fails ok() itself.
    if (!readable || !day.ok() || yearNumber < 1)
        return {std::nullopt, "'" + std::string(text) + "' is not a valid date"};
    return {day, {}};
}

} // namespace keldora
