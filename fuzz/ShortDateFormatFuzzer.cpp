// Fuzzes ShortDateFormatFromPosix: whatever strftime format a locale gives as D_FMT, the pattern
// and separator made from it write date texts that read back as the day written: four-digit
// years over the whole range, and one- or two-digit years within the century window. The input
// is the format itself.
#include "DateText.h"
#include "Errors.h"
#include "FuzzInput.h"

#include <cstdlib>
#include <string>

namespace {

using namespace keldora;

// The current year the texts are read in; its century window is 1975 to 2074.
constexpr int CurrentYear = 2025;

struct Day {
    int year;
    unsigned month;
    unsigned day;
    YearDigits digits;
};

// Both ends of the range, leap days, a day and month that tell the date order apart, both ends of
// the century window.
constexpr Day Days[] = {
    {1, 1, 1, YearDigits::Four},           {9999, 12, 31, YearDigits::Four},
    {1600, 2, 29, YearDigits::Four},       {2013, 11, 3, YearDigits::Four},
    {1989, 5, 26, YearDigits::Four},       {1975, 1, 1, YearDigits::AsPattern},
    {2074, 12, 31, YearDigits::AsPattern}, {2000, 2, 29, YearDigits::AsPattern},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view posix(reinterpret_cast<const char*>(data), size);
    const ShortDateFormat format = ShortDateFormatFromPosix(posix);
    if (format.pattern.empty() || format.pattern.size() > MaxPatternLength)
        std::abort();
    for (const Day& day : Days) {
        const DateValue value =
            static_cast<DateValue>(fuzz::DayNumber(day.year, day.month, day.day));
        const std::string text = FormatDateText(value, format, day.digits);
        try {
            if (ParseDateText(text, format, CurrentYear) != value)
                std::abort();
        } catch (const EConvertError&) {
            std::abort();
        }
    }
    return 0;
}
