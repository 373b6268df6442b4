// The curves of a person, one a cycle, the state of each cycle on a day, the days two persons
// share, and everything a chart of up to four persons shows.
#pragma once

#include "Compatibility.h"
#include "DateValue.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keldora {

// The calculation's cycle lengths as exact fractions of whole numbers: L = period / scale days,
// 2369/100, 2843/100 and 829/25. A day offset d then lies (scale * d) mod period parts of period
// into the cycle, which whole numbers hold exactly, so that a curve is exactly zero where the
// calculation's percentage is exactly 100 (and, for an even period, where it is exactly 0).
struct CycleFraction {
    std::int64_t period;
    std::int64_t scale;
};

inline constexpr CycleFraction CycleFractionOf(Cycle cycle) {
    return {DefinitionOf(cycle).period, DefinitionOf(cycle).scale};
}

// How far into the cycle the moment lies, in parts of the period: from 0 to period. Exact when
// both values are whole days.
inline long double CyclePhase(DateValue moment, DateValue birth, CycleFraction fraction) {
    const long double period = static_cast<long double>(fraction.period);
    const long double scaled =
        (static_cast<long double>(moment) - static_cast<long double>(birth)) *
        static_cast<long double>(fraction.scale);
    long double phase = std::fmod(scaled, period);
    if (phase < 0)
        phase += period;
    return phase;
}

// sin(2 pi (moment - birth) / L): the person's curve in the cycle, from -1 to 1. Header-only, so
// that the painting code can draw the curves between days without linking the core.
inline double CycleValue(DateValue moment, DateValue birth, CycleFraction fraction) {
    const long double phase = CyclePhase(moment, birth, fraction);
    // Both zeros exact: at the start and, for an even period, at its half.
    if (phase == 0 || 2 * phase == static_cast<long double>(fraction.period))
        return 0.0;
    constexpr long double TwoPi = 6.283185307179586476925286766559L;
    return static_cast<double>(std::sin(TwoPi * phase / static_cast<long double>(fraction.period)));
}

inline long double CyclePhase(DateValue moment, DateValue birth, Cycle cycle) {
    return CyclePhase(moment, birth, CycleFractionOf(cycle));
}
inline double CycleValue(DateValue moment, DateValue birth, Cycle cycle) {
    return CycleValue(moment, birth, CycleFractionOf(cycle));
}

// A person's cycle on one day (the day at 00:00).
struct CycleDay {
    double value = 0;      // CycleValue on the day
    bool high = false;     // the value is above 0
    bool critical = false; // exactly 0 on the day, or of the other sign on the next day
};

CycleDay CycleDayOf(DateValue day, DateValue birth, CycleFraction fraction);
inline CycleDay CycleDayOf(DateValue day, DateValue birth, Cycle cycle) {
    return CycleDayOf(day, birth, CycleFractionOf(cycle));
}

// One word for a day: "critical" for a critical day (high or low), else "high" or "low".
std::string_view CycleStateName(const CycleDay& day);

// What two persons share in a cycle on one day.
struct SharedDay {
    bool high = false;     // both are high
    bool critical = false; // both are critical
};

inline SharedDay Shared(const CycleDay& first, const CycleDay& second) {
    return {first.high && second.high, first.critical && second.critical};
}

// The most days a chart or a list of days covers: about ten years.
inline constexpr int MaxDays = 3660;

// A person on a chart: the label shown and the birth date. The label is bytes in the locale's
// character set, as the lists hold names; MakeChartData turns it into UTF-8 for the painter.
struct ChartPerson {
    std::string label;
    DateValue birth = 0;
};

// Everything a chart shows: the persons' curves over the days from the first, the dates below
// them, today when it is among the days, and for two persons the days they share.
struct ChartData {
    std::vector<ChartPerson> persons;  // 1 to 4
    DateValue first = 0;               // the first day, at 00:00
    int days = 0;                      // 1 to MaxDays
    std::vector<std::string> dayTexts; // each day's date text by the short date format, UTF-8
    std::optional<int> today;          // today's index among the days
    // By cycle, then day: filled for exactly two persons, else empty.
    std::array<std::vector<SharedDay>, CycleCount> shared;
};

// The chart of the persons over the days from first (whole days). Throws EConvertError when a day
// lies past 31 December 9999.
ChartData MakeChartData(std::vector<ChartPerson> persons, DateValue first, int days,
                        DateValue today);

// The day of a value at 00:00: what the curves take as a birth date or a day.
DateValue DayOf(DateValue value);

// Today by the local clock, at 00:00.
DateValue LocalToday();

} // namespace keldora
