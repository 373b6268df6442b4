/*
 * Turns text into day values along two routes: ParseDateText, fed with the short date format and
 * year held by the reader, and a fixed-position reader for YYYY-MM-DD. ReadArgument takes the
 * second route only when the first throws EConvertError; any other exception passes through.
 */
#include "DateArgument.h"

#include "Birthdays.h"
#include "DateText.h"
#include "Errors.h"

#include <chrono>

namespace keldora::cli {

using namespace std::chrono;

namespace {

// The value of the digits at text[from, from + count), or -1 when one of them is no digit.
int DigitsValue(std::string_view text, std::size_t from, std::size_t count) {
    // Nothing here checks the length, so the caller has to make sure that from + count lies within
    // the text. For "07" the value goes 0, then 0 * 10 + 7 = 7.
    int value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

} // namespace

// format_ is a reference, so the format has to outlive the reader.
DateReader::DateReader() : format_(CurrentShortDateFormat()), currentYear_(LocalCurrentYear()) {}

std::optional<DateValue> DateReader::ReadArgument(std::string_view text) const {
    try {
        return ReadDateText(text);
    } catch (const EConvertError&) {
        return ReadIsoDate(text);
    }
}

DateValue DateReader::ReadDateText(std::string_view text) const {
    return ParseDateText(text, format_, currentYear_);
}

year_month_day DateReader::ReadDateTextDay(std::string_view text) const {
    return ParseDateTextDay(text, format_, currentYear_);
}

std::optional<DateValue> ReadIsoDate(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    const int yearNumber = DigitsValue(text, 0, 4);
    const int monthNumber = DigitsValue(text, 5, 2);
    const int dayNumber = DigitsValue(text, 8, 2);
    // A -1 has to stop here, before the casts to unsigned. Month 00 passes and is left to ok(), as
    // is 2023-02-29, whose digits are fine but whose day does not exist.
    if (yearNumber < 1 || monthNumber < 0 || dayNumber < 0)
        return std::nullopt;
    const year_month_day date{year{yearNumber}, month{static_cast<unsigned>(monthNumber)},
                              day{static_cast<unsigned>(dayNumber)}};
    if (!date.ok())
        return std::nullopt;
    return EncodeDateValue(date);
}

std::string IsoDateText(DateValue value) {
    return IsoDate(DecodeDateValue(value).date);
}

} // namespace keldora::cli
