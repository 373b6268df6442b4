/*
 * Ties --from and --days to a DayRangeOptions and later turns it into a checked range. The options
 * are bound by reference, so they must outlive the parsing, and ReadDayRange has to run after it.
 */
#include "DayRange.h"

#include "Curves.h"
#include "DateArgument.h"
#include "Errors.h"
#include "Translate.h"

namespace keldora::cli {

void AddDayRangeOptions(CLI::App& command, DayRangeOptions& options) {
    command.add_option("--from", options.from, _("The first day (default: today)"))
        ->type_name("DATE");
    command.add_option("--days", options.days, _("How many days, from 1 to 3660"))
        ->type_name("N")
        ->check(CLI::Range(1, MaxDays))
        ->capture_default_str();
}

DayRange ReadDayRange(const DayRangeOptions& options) {
    DayRange range;
    range.today = LocalToday();
    range.days = options.days;
    if (options.from.empty()) {
        range.first = range.today;
    } else {
        const std::optional<DateValue> first = DateReader().ReadArgument(options.from);
        if (!first)
            throw EConvertError::InvalidDate(options.from);
        range.first = *first;
    }
    // The first day counts as one of the days, hence the - 1: from 9999-12-31 one day still fits,
    // while two days would end on the day after and throw.
    if (!IsDateValueInRange(range.first + range.days - 1))
        throw EConvertError(_("The days run past 31 December 9999"));
    return range;
}

} // namespace keldora::cli
