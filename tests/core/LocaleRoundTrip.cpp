/*
 * Writes days as text in a short date format, reads them back and collects a line for each day
 * that comes back different or raises EConvertError. An empty result therefore means that the days
 * tried all held. The overload without a format takes the current one, so that must have been read
 * after the locale was set. Apart from this, the shape of D_FMT is taken straight from the
 * process's locale.
 */
#include "LocaleRoundTrip.h"

#include "DateText.h"
#include "DateValue.h"
#include "Errors.h"
#include "ShortDateFormat.h"

#include <langinfo.h>

#include <chrono>
#include <cstdio>
#include <cwchar>
#include <string_view>

namespace keldora::test {

using namespace std::chrono;

namespace {

std::string IsoText(const year_month_day& date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

void CheckDay(const ShortDateFormat& format, const year_month_day& date, YearDigits digits,
              int currentYear, std::vector<std::string>& failures) {
    const DateValue value = EncodeDateValue(date);
    // Declared outside the try so that the handler can quote it: still empty if the writing threw,
    // the full text if the reading did.
    std::string text;
    try {
        text = FormatDateText(value, format, digits);
        const DateValue read = ParseDateText(text, format, currentYear);
        if (read != value)
            failures.push_back(IsoText(date) + " written '" + text + "' reads as " +
                               IsoText(DecodeDateValue(read).date));
    } catch (const EConvertError& error) {
        failures.push_back(IsoText(date) + " written '" + text + "': " + error.what());
    }
}

} // namespace

std::vector<std::string> RoundTripFailures(const ShortDateFormat& format, int currentYear) {
    static constexpr year_month_day stored[] = {
        year{1} / 1 / 1,      year{1} / 12 / 31,   year{4} / 2 / 29,    year{99} / 12 / 31,
        year{100} / 3 / 1,    year{999} / 12 / 31, year{1000} / 1 / 1,  year{1600} / 2 / 29,
        year{1899} / 12 / 30, year{1900} / 2 / 28, year{1989} / 5 / 26, year{2000} / 2 / 29,
        year{2013} / 11 / 3,  year{2024} / 2 / 29, year{9996} / 2 / 29, year{9999} / 12 / 31};
    std::vector<std::string> failures;
    for (const auto& date : stored)
        CheckDay(format, date, YearDigits::Four, currentYear, failures);
    // One- and two-digit years read back within the century window: its first and last day.
    const int base = currentYear - 50;
    // With currentYear 2024, base is 1974 and the days are 1 January 1974, 31 December 2073 and 1
    // February 2024.
    for (const auto& date :
         {year{base} / 1 / 1, year{base + 99} / 12 / 31, year{currentYear} / 2 / 1})
        CheckDay(format, date, YearDigits::AsPattern, currentYear, failures);
    return failures;
}

std::vector<std::string> RoundTripFailures(int currentYear) {
    return RoundTripFailures(CurrentShortDateFormat(), currentYear);
}

std::string DateFormatShape() {
    const std::string_view format = nl_langinfo(D_FMT);
    std::string shape;
    std::mbstate_t state{};
    bool inWords = false;
    for (std::size_t pos = 0; pos < format.size();) {
        wchar_t wide = 0;
        std::size_t length = std::mbrtowc(&wide, format.data() + pos, format.size() - pos, &state);
        // An invalid or incomplete sequence leaves the state unusable, so it is reset and one byte
        // is skipped as if it were a character beyond ASCII.
        if (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2)) {
            state = std::mbstate_t{};
            length = 1;
            wide = 0x80;
        }
        // A null character gives length 0; stepping one byte keeps the loop moving.
        length = length == 0 ? 1 : length;
        if (wide >= 0x80) {
            // Two such characters between %Y and %m add one mark, not two.
            if (!inWords)
                shape += "\xe2\x80\xa6";
            inWords = true;
        } else {
            shape += static_cast<char>(wide);
            inWords = false;
        }
        pos += length;
    }
    return shape;
}

} // namespace keldora::test
