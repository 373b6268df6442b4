// The short date format: the pattern, the date separator and the month and weekday names that
// date texts are written and read with. Taken from the process's locale (LC_TIME).
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace keldora {

struct ShortDateFormat {
    // Pattern letters: d dd ddd dddd, m mm mmm mmmm, y yy yyyy; '/' stands for the separator;
    // text in single or double quotes is written as it is.
    std::string pattern = "m/d/yy";
    char separator = '/';
    std::array<std::string, 12> shortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::array<std::string, 12> longMonthNames{"January",   "February", "March",    "April",
                                               "May",       "June",     "July",     "August",
                                               "September", "October",  "November", "December"};
    // Sunday first.
    std::array<std::string, 7> shortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::array<std::string, 7> longDayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                            "Thursday", "Friday", "Saturday"};
};

// Longest pattern taken from the locale; a longer one counts as unreadable.
inline constexpr std::size_t MaxPatternLength = 255;

// Turns a strftime date format (nl_langinfo(D_FMT)) into a pattern and a separator whose date
// texts always read back as the same day. The separator is the one mark (printable ASCII, not a
// letter, digit or blank) between the first two fields, blanks around it aside; else '/'.
// A format of day, month and year numbers in a readable order, with only that separator and
// blanks between them, maps field by field: %d dd, %e d, %m mm, %y yy, %Y yyyy, the separator
// '/', blanks quoted. Any other format (month or weekday names, other text between the numbers,
// an order the reading cannot tell) gives its day, month and year as numbers alone, month names
// as month numbers, joined by '/'. A format with no date field, or one whose field-by-field
// pattern is over-long, gives the default pattern.
ShortDateFormat ShortDateFormatFromPosix(std::string_view posixDateFormat);

// The format of the process's current locale: pattern and separator from D_FMT, names from
// MON_n, ABMON_n, DAY_n, ABDAY_n, each empty name replaced by its English default.
ShortDateFormat ShortDateFormatFromLocale();

// Reads the locale's format into the process-wide format, and resets the case rules of
// EqualIgnoringCase to the locale's LC_CTYPE. Call after setlocale(LC_ALL, "").
void ReadShortDateFormat();

// The process-wide format (the defaults until ReadShortDateFormat or SetShortDateFormat).
const ShortDateFormat& CurrentShortDateFormat();
void SetShortDateFormat(ShortDateFormat format);

} // namespace keldora
