#include "DateValue.h"

#include <cmath>
#include <stdexcept>

namespace keldora {

using namespace std::chrono;

namespace {
constexpr long double MillisecondsPerDay = 86'400'000.0L;
constexpr std::int64_t MillisecondsPerDayInt = 86'400'000;

// Milliseconds since the epoch, signed like the value: the time of day takes the day's sign.
std::int64_t SignedMilliseconds(DateValue value) {
    return std::llrint(static_cast<long double>(value) * MillisecondsPerDay);
}
} // namespace

DateValue EncodeDateValue(year_month_day date, milliseconds timeOfDay) {
    if (!date.ok())
        throw std::invalid_argument("EncodeDateValue: not a calendar date");
    if (timeOfDay < milliseconds{0} || timeOfDay >= days{1})
        throw std::invalid_argument("EncodeDateValue: time of day outside a day");
    const auto dayNumber = (sys_days{date} - DateValueEpoch).count();
    // A day at 00:00 is its day number, exactly: what every date text reads as, a million times
    // over in a long list.
    if (timeOfDay.count() == 0)
        return static_cast<DateValue>(dayNumber);
    const long double fraction = static_cast<long double>(timeOfDay.count()) / MillisecondsPerDay;
    const long double day = static_cast<long double>(dayNumber);
    return static_cast<DateValue>(dayNumber >= 0 ? day + fraction : day - fraction);
}

DateParts DecodeDateValue(DateValue value) {
    if (!IsDateValueInRange(value))
        throw std::invalid_argument("DecodeDateValue: value outside years 1 to 9999");
    // A whole number of days has no time of day to round: the day is the number itself.
    if (const double whole = std::trunc(value); whole == value)
        return DateParts{year_month_day{DateValueEpoch + days{static_cast<std::int64_t>(whole)}},
                         milliseconds{0}};
    const std::int64_t ms = SignedMilliseconds(value);
    // Whole days count toward zero; the rest is the time of day, whatever the sign.
    const std::int64_t dayNumber = ms / MillisecondsPerDayInt;
    const std::int64_t rest = ms % MillisecondsPerDayInt;
    return DateParts{year_month_day{DateValueEpoch + days{dayNumber}},
                     milliseconds{rest < 0 ? -rest : rest}};
}

bool IsDateValueInRange(DateValue value) {
    if (!std::isfinite(value))
        return false;
    static const long double first =
        static_cast<long double>((sys_days{FirstDate} - DateValueEpoch).count()) - 1.0L;
    static const long double last =
        static_cast<long double>((sys_days{LastDate} - DateValueEpoch).count()) + 1.0L;
    // A value a day or more inside the range stays inside whatever the rounding: the common case
    // needs no rounding at all, which is what a long list shown date by date pays for.
    if (value > static_cast<double>(first) + 2.0 && value < static_cast<double>(last) - 1.0)
        return true;
    // Whole days toward zero must land on a day of years 1 to 9999.
    const long double ms = std::nearbyint(static_cast<long double>(value) * MillisecondsPerDay);
    const long double dayNumber = std::trunc(ms / MillisecondsPerDay);
    return dayNumber > first && dayNumber < last;
}

} // namespace keldora
