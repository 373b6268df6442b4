// The compatibility calculation: day offsets between a main person and three comparison persons,
// and the percentage of each cycle for each of them.
#pragma once

#include "DateValue.h"

#include <array>
#include <cstdint>

namespace keldora {

enum class Cycle { Physical = 0, Emotional = 1, Intellectual = 2 };
inline constexpr std::array<Cycle, 3> AllCycles{Cycle::Physical, Cycle::Emotional,
                                                Cycle::Intellectual};

// Cycle length in days, the extended-precision value nearest to 23.69, 28.43 and 33.16.
long double CycleLength(Cycle cycle);

// other - main, times of day included, rounded half to even to whole days.
std::int64_t DayOffset(DateValue main, DateValue other);

// 100 - 2 * round(100 * distance(dayOffset / cycle length)): an even number from 0 to 100.
std::int32_t CompatibilityPercentage(double dayOffset, Cycle cycle);

// [comparison person 0..2][cycle]
using PercentageTable = std::array<std::array<std::int32_t, 3>, 3>;

// The stored results of the last calculation: zero until the first one, then kept until the next.
class Compatibility {
public:
    // Replaces the three day offsets from the main person's and the comparison persons' values.
    void DayOffsetStep(DateValue main, const std::array<DateValue, 3>& others);
    // Replaces all nine percentages from the stored day offsets.
    void PercentageStep();

    const std::array<double, 3>& DayOffsets() const { return dayOffsets_; }
    const PercentageTable& Percentages() const { return percentages_; }
    std::int32_t Percentage(int person, Cycle cycle) const {
        return percentages_.at(static_cast<std::size_t>(person))[static_cast<std::size_t>(cycle)];
    }

private:
    std::array<double, 3> dayOffsets_{};
    PercentageTable percentages_{};
};

} // namespace keldora
