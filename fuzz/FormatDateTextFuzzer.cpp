// Fuzzes FormatDateText: any pattern and any date value either gives at most 256 characters that
// depend on the day alone, or fails as a value outside the years 1 to 9999. The input is
// "<pattern>\n<separator><flags><8 bytes of value>": flags bit 0 asks for four-digit years,
// bit 1 takes the 8 bytes as a raw double, else as a day number and a time of day.
#include "DateText.h"
#include "Errors.h"
#include "FuzzInput.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

using namespace keldora;

constexpr std::int64_t FirstDay = fuzz::DayNumber(1, 1, 1);
constexpr std::int64_t LastDay = fuzz::DayNumber(9999, 12, 31);
constexpr std::int64_t MillisecondsPerDay = 86'400'000;

DateValue TakeValue(std::string_view input, bool raw) {
    unsigned char bytes[8] = {};
    std::memcpy(bytes, input.data(), std::min<std::size_t>(input.size(), sizeof bytes));
    if (raw) {
        double value = 0;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }
    std::int32_t day = 0;
    std::uint32_t time = 0;
    std::memcpy(&day, bytes, 4);
    std::memcpy(&time, bytes + 4, 4);
    // A few days beyond each end, so that the limits are tried from both sides.
    const std::int64_t span = LastDay - FirstDay + 5;
    const std::int64_t dayNumber =
        FirstDay - 2 + (static_cast<std::int64_t>(day) % span + span) % span;
    const double fraction = static_cast<double>(time % MillisecondsPerDay) / MillisecondsPerDay;
    return dayNumber >= 0 ? static_cast<double>(dayNumber) + fraction
                          : static_cast<double>(dayNumber) - fraction;
}

// The day number of a value by the writing rules (rounded to the millisecond, whole days toward
// zero), or none when that day is outside the years 1 to 9999.
std::optional<std::int64_t> ExpectedDay(DateValue value) {
    if (!std::isfinite(value) || std::fabs(value) > 4e6)
        return std::nullopt;
    const long long ms = std::llrint(static_cast<long double>(value) * 86'400'000.0L);
    const std::int64_t day = ms / MillisecondsPerDay;
    if (day < FirstDay || day > LastDay)
        return std::nullopt;
    return day;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const ShortDateFormat format = fuzz::TakeFormat(input);
    const unsigned flags = input.empty() ? 0u : static_cast<unsigned char>(input.front());
    if (!input.empty())
        input.remove_prefix(1);
    const YearDigits yearDigits = (flags & 1) ? YearDigits::Four : YearDigits::AsPattern;
    const DateValue value = TakeValue(input, (flags & 2) != 0);

    const std::optional<std::int64_t> day = ExpectedDay(value);
    std::optional<std::string> text;
    try {
        text = FormatDateText(value, format, yearDigits);
    } catch (const EConvertError&) {
    }
    if (text.has_value() != day.has_value())
        std::abort();
    if (!text)
        return 0;
    if (text->size() > MaxDateTextLength)
        std::abort();
    // The time of day plays no part.
    if (FormatDateText(static_cast<DateValue>(*day), format, yearDigits) != *text)
        std::abort();

    // The day itself, against the civil calendar worked out apart from the core.
    ShortDateFormat numeric;
    numeric.pattern = "yyyy/mm/dd";
    numeric.separator = '-';
    const fuzz::CivilDate civil = fuzz::CivilFromDays(*day + fuzz::DaysFromCivil(1899, 12, 30));
    char expected[16];
    std::snprintf(expected, sizeof expected, "%04lld-%02u-%02u", static_cast<long long>(civil.year),
                  civil.month, civil.day);
    if (FormatDateText(value, numeric) != expected)
        std::abort();
    return 0;
}
