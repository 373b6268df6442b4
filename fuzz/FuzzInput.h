// How the fuzz targets cut their input into a short date format and the text under test, so that
// seed files stay readable: a first line holds the pattern, the second starts with the separator.
#pragma once

#include "ShortDateFormat.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace keldora::fuzz {

// Takes the text up to the first line feed (or all of it) off the front of input.
inline std::string_view TakeLine(std::string_view& input) {
    const std::size_t end = input.find('\n');
    const std::string_view line = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    return line;
}

// "<pattern>\n<separator>..." : the pattern and the separator of a format, the rest left in input.
// The pattern is capped at the longest one a locale may give.
inline ShortDateFormat TakeFormat(std::string_view& input) {
    ShortDateFormat format;
    format.pattern = std::string(TakeLine(input).substr(0, MaxPatternLength));
    if (!input.empty()) {
        format.separator = input.front();
        input.remove_prefix(1);
    }
    return format;
}

// Days since 1 Jan 1970 of a proleptic Gregorian date (the well-known civil-days formula), kept
// apart from the core's own calendar code so that the two check each other.
constexpr std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The date value's day number of a date: days since 30 Dec 1899.
constexpr std::int64_t DayNumber(std::int64_t y, unsigned m, unsigned d) {
    return DaysFromCivil(y, m, d) - DaysFromCivil(1899, 12, 30);
}

struct CivilDate {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

// The inverse of DaysFromCivil.
constexpr CivilDate CivilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

constexpr bool IsLeapYear(std::int64_t y) {
    return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
}

constexpr unsigned DaysInMonth(std::int64_t y, unsigned m) {
    constexpr unsigned lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeapYear(y) ? 29 : lengths[m - 1];
}

static_assert(DayNumber(1899, 12, 30) == 0 && DayNumber(1989, 5, 26) == 32654);
static_assert(DayNumber(1, 1, 1) == -693593 && DayNumber(9999, 12, 31) == 2958465);
static_assert(CivilFromDays(DaysFromCivil(1989, 5, 26)).day == 26 &&
              CivilFromDays(DaysFromCivil(1, 1, 1)).year == 1);

} // namespace keldora::fuzz
