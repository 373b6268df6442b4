// The compatibility calculation: day offsets between a main person and three comparison persons,
// and the percentage of each cycle for each of them.
#pragma once

#include "Cycles.h"
#include "DateValue.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace keldora {

// Cycle length in days, the extended-precision value nearest to its period / scale (23.69, 28.43
// and 33.16): the quotient of two whole numbers, which a division rounds to the nearest.
long double CycleLength(Cycle cycle);

// other - main, times of day included, rounded half to even to whole days.
std::int64_t DayOffset(DateValue main, DateValue other);

// 100 - 2 * round(100 * distance(dayOffset / cycle length)): an even number from 0 to 100.
std::int32_t CompatibilityPercentage(double dayOffset, Cycle cycle);

// [comparison person 0..2][the cycle's column among WindowCycles]
using PercentageTable = std::array<std::array<std::int32_t, WindowCycleCount>, 3>;

// The column of a cycle the window shows, among WindowCycles.
constexpr std::size_t WindowColumn(Cycle cycle) {
    return static_cast<std::size_t>(std::find(WindowCycles.begin(), WindowCycles.end(), cycle) -
                                    WindowCycles.begin());
}

// The stored results of the last calculation: zero until the first one, then kept until the next.
class Compatibility {
public:
    // Replaces the three day offsets from the main person's and the comparison persons' values.
    void DayOffsetStep(DateValue main, const std::array<DateValue, 3>& others);
    // Replaces all nine percentages (three persons, the window's three cycles) from the stored
    // day offsets.
    void PercentageStep();

    const std::array<double, 3>& DayOffsets() const { return dayOffsets_; }
    const PercentageTable& Percentages() const { return percentages_; }
    std::int32_t Percentage(int person, Cycle cycle) const {
        return percentages_.at(static_cast<std::size_t>(person)).at(WindowColumn(cycle));
    }

private:
    std::array<double, 3> dayOffsets_{};
    PercentageTable percentages_{};
};

} // namespace keldora
