// The days a chart or a list of days covers: --from DATE (today by default) and --days N.
#pragma once

#include "DateValue.h"

#include <CLI/CLI.hpp>

#include <string>

namespace keldora::cli {

inline constexpr int DefaultDays = 31;

struct DayRangeOptions {
    std::string from; // empty for today
    int days = DefaultDays;
};

// Adds --from and --days (1 to MaxDays) to the command.
void AddDayRangeOptions(CLI::App& command, DayRangeOptions& options);

struct DayRange {
    DateValue first = 0; // at 00:00
    int days = 0;
    DateValue today = 0;
};

// The first day read like a PERSON's date; throws EConvertError::InvalidDate for a --from that is
// not a date, EConvertError when the last day would lie past 31 December 9999.
DayRange ReadDayRange(const DayRangeOptions& options);

} // namespace keldora::cli
