// Dates on the command line: reading an argument as a date, and writing dates as ISO 8601.
#pragma once

#include "DateValue.h"
#include "ShortDateFormat.h"

#include <optional>
#include <string>
#include <string_view>

namespace keldora::cli {

// Reads arguments as dates: first as a date text by the short date format, then as ISO 8601
// YYYY-MM-DD; either gives the day at 00:00. The format and the century window's year are taken
// once, so that a long list is read at one cost per entry.
class DateReader {
public:
    DateReader();

    // The day, or nothing when the text is neither a date text nor an ISO 8601 date.
    std::optional<DateValue> ReadArgument(std::string_view text) const;

    // A date text as the lists hold it; throws EConvertError::InvalidDate(text) when it does not
    // read (ISO 8601 is not tried: the window would not read it either).
    DateValue ReadDateText(std::string_view text) const;
    // The same, as the calendar day.
    std::chrono::year_month_day ReadDateTextDay(std::string_view text) const;

private:
    const ShortDateFormat& format_;
    int currentYear_;
};

// Exactly YYYY-MM-DD with a year from 0001 to 9999 and a day that exists.
std::optional<DateValue> ReadIsoDate(std::string_view text);

// The day of the value as YYYY-MM-DD.
std::string IsoDateText(DateValue value);

} // namespace keldora::cli
