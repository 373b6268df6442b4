// Date values: a point in time as a double count of days since 30 December 1899 00:00.
// On or after that day the value is the day number plus the time of day as a fraction; before it
// the value is negative and the time of day is subtracted (29 Dec 1899 06:00 is -1.25).
#pragma once

#include <chrono>

namespace keldora {

using DateValue = double;

inline constexpr std::chrono::sys_days DateValueEpoch{std::chrono::year{1899} /
                                                      std::chrono::December / 30};

// The first and last day that dates may take (years 1 to 9999).
inline constexpr std::chrono::year_month_day FirstDate{std::chrono::year{1} / 1 / 1};
inline constexpr std::chrono::year_month_day LastDate{std::chrono::year{9999} / 12 / 31};

struct DateParts {
    std::chrono::year_month_day date;
    std::chrono::milliseconds timeOfDay{0}; // 0 to 86'399'999
};

// The value of a day at a time of day. The date must be valid; timeOfDay must lie within a day.
DateValue EncodeDateValue(std::chrono::year_month_day date,
                          std::chrono::milliseconds timeOfDay = std::chrono::milliseconds{0});

// The day and time of day of a value, rounded to whole milliseconds (half to even). The value
// must be finite and within IsDateValueInRange.
DateParts DecodeDateValue(DateValue value);

// Whether the value lies between 1 Jan 0001 00:00 and 31 Dec 9999 23:59:59.999.
bool IsDateValueInRange(DateValue value);

} // namespace keldora
