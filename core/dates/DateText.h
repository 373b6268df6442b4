// Date texts: dates written and read by the short date format.
#pragma once

#include "DateValue.h"
#include "ShortDateFormat.h"

#include <string>
#include <string_view>

namespace keldora {

// Longest text FormatDateText writes, in characters of the locale's character set (LC_CTYPE);
// anything beyond is dropped, never half a character.
inline constexpr std::size_t MaxDateTextLength = 256;

// How many digits the y and yy tokens write. Four is what the people lists are stored with,
// so that a birth year never comes back in the wrong century.
enum class YearDigits { AsPattern, Four };

// The date of the value (rounded to the millisecond, days counted toward zero) written by the
// format. Throws EConvertError when the value is not within years 1 to 9999.
std::string FormatDateText(DateValue value, const ShortDateFormat& format,
                           YearDigits yearDigits = YearDigits::AsPattern);
std::string FormatDateText(DateValue value);

// Reads a date text by the format's date order and separator. One- and two-digit years fall in
// the century window around currentYear. The result is the day at 00:00. Throws
// EConvertError::InvalidDate(text) for anything that is not a valid date text.
DateValue ParseDateText(std::string_view text, const ShortDateFormat& format, int currentYear);
// The same, as the calendar day.
std::chrono::year_month_day ParseDateTextDay(std::string_view text, const ShortDateFormat& format,
                                             int currentYear);
// The same with the process-wide format and the local clock's current year.
DateValue ParseDateText(std::string_view text);

// The local clock's current year.
int LocalCurrentYear();

// A one- or two-digit year (0 to 99) as the year of the century window around currentYear that
// date texts read it in: from currentYear - 50 to currentYear + 49.
int InCenturyWindow(int year, int currentYear);

} // namespace keldora
