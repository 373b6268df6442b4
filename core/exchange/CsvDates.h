// Birth dates as spreadsheets and address books write them in CSV: numbers with dots, slashes or
// hyphens in the order of the exporter's locale, and the placeholders some write for no date.
#pragma once

#include "Birthdays.h"
#include "ShortDateFormat.h"

#include <optional>
#include <string_view>

namespace keldora {

enum class DateOrder { DayMonthYear, MonthDayYear, YearMonthDay };

// The order of day, month and year in the format's pattern (month first where it names none).
DateOrder DateOrderOf(const ShortDateFormat& format);

// Whether the text is an exporter's mark for a contact without a birthday: every number zero
// ("0/0/00", "00.00.0000", "0000-00-00") or the empty date of some address books ("1/1/4501").
bool IsNoDatePlaceholder(std::string_view text);

// Three numbers joined by one separator: '.', '/' or '-'.
struct NumericDate {
    std::string_view fields[3];
    char separator = '/';
};
std::optional<NumericDate> SplitNumericDate(std::string_view text);

// The order a numeric date can only be read in: a first number above 12 is the day, a second one
// the day after a month. Nothing for a date both orders read, or neither.
std::optional<DateOrder> OrderProvenBy(const NumericDate& date);

// The day a numeric date gives: year first where the first number has four digits, day first
// where the numbers are dotted, else in the order given. One- and two-digit years fall in the
// century window around currentYear. A date that does not exist gives the reason.
IsoBirthday ReadNumericDate(std::string_view text, const NumericDate& date, DateOrder order,
                            int currentYear);

} // namespace keldora
