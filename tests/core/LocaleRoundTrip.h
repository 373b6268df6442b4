// The round trip of date texts under the process's locale: every day that a list may hold is
// written by the locale's short date format and must read back as the same day.
#pragma once

#include "ShortDateFormat.h"

#include <string>
#include <vector>

namespace keldora::test {

// Checks, under the format, a table of days: both ends of the years 1 to 9999, leap days, days
// whose day and month tell the date order apart, each written with four-digit years (as the lists
// store them) and read back; and both ends of the century window around currentYear written as
// the pattern writes them. Each failure is one line: the day, the text written and what reading
// it gave.
std::vector<std::string> RoundTripFailures(const ShortDateFormat& format, int currentYear);
// The same under the format the process read last (ReadShortDateFormat).
std::vector<std::string> RoundTripFailures(int currentYear);

// D_FMT of the process's locale with each run of characters beyond ASCII written as one "…", so
// that formats differing only in the words of their language fall together.
std::string DateFormatShape();

} // namespace keldora::test
