/*
 * Scores date differences in two steps: whole-day offsets are stored first, then each is divided
 * by a cycle length and rated by its distance from the nearest whole cycle. PercentageStep reads
 * the stored offsets, so DayOffsetStep has to run before it whenever a date changes.
 */
#include "Compatibility.h"

#include <cmath>

namespace keldora {

long double CycleLength(Cycle cycle) {
    const CycleDefinition& definition = DefinitionOf(cycle);
    return static_cast<long double>(definition.period) / static_cast<long double>(definition.scale);
}

std::int64_t DayOffset(DateValue main, DateValue other) {
    // Two days at 00:00 are whole numbers, whose difference a double holds exactly.
    if (std::trunc(main) == main && std::trunc(other) == other)
        return static_cast<std::int64_t>(other - main);
    // Extended precision, times of day included; llrint rounds half to even in the default mode.
    return std::llrint(static_cast<long double>(other) - static_cast<long double>(main));
}

std::int32_t CompatibilityPercentage(double dayOffset, Cycle cycle) {
    // An offset of 100 days over 23.69 gives x = 4.221, distance 0.221, scaled 22 and so 56; -100
    // gives the same.
    const long double x = static_cast<long double>(dayOffset) / CycleLength(cycle);
    const long double nearest = static_cast<long double>(std::llrint(x));
    const double distance = static_cast<double>(std::fabs(nearest - x));
    const long long scaled = std::llrint(static_cast<long double>(distance) * 100.0L);
    // The distance never exceeds 0.5, which keeps scaled within 0 to 50.
    return static_cast<std::int32_t>(100 - 2 * scaled);
}

void Compatibility::DayOffsetStep(DateValue main, const std::array<DateValue, 3>& others) {
    for (std::size_t person = 0; person < others.size(); ++person)
        dayOffsets_[person] = static_cast<double>(DayOffset(main, others[person]));
}

// Before any DayOffsetStep the offsets are zero, and every percentage comes out as 100.
void Compatibility::PercentageStep() {
    for (const Cycle cycle : WindowCycles)
        for (std::size_t person = 0; person < dayOffsets_.size(); ++person)
            percentages_[person][WindowColumn(cycle)] =
                CompatibilityPercentage(dayOffsets_[person], cycle);
}

} // namespace keldora
