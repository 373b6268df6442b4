// The cycles, in one table: everything that goes through the cycles (the window's grid, the
// tables' columns, the JSON fields, the chart's curves and lanes, the choices of rank --by) is
// derived from it. A new cycle is one row.
#pragma once

#include "Translate.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace keldora {

enum class Cycle { Physical, Emotional, Intellectual };

struct CycleDefinition {
    Cycle cycle;
    std::string_view key;   // "physical": the choice on the command line, the JSON field, and
                            // translated, the cycle's name in a list of days
    std::string_view title; // "Physical": a table's header and the chart's legend, translated
    // The chart's rows of the days two persons share, translated.
    std::string_view bothHigh;
    std::string_view bothCritical;
    // The length is period / scale days exactly (23.69 = 2369/100). period is also the number of
    // days after which the percentages repeat.
    std::int64_t period;
    std::int64_t scale;
    std::array<std::uint8_t, 3> colour; // red, green, blue: the window's grid and the chart
    bool inWindow;                      // one of the window's value columns
};

// Laid out as a table, a row a cycle.
// clang-format off
inline constexpr std::array<CycleDefinition, 3> CycleTable{{
    {Cycle::Physical, N_("physical"), N_("Physical"), N_("Physical: both high"),
     N_("Physical: both critical"), 2369, 100, {255, 0, 0}, true},
    {Cycle::Emotional, N_("emotional"), N_("Emotional"), N_("Emotional: both high"),
     N_("Emotional: both critical"), 2843, 100, {0, 128, 0}, true},
    {Cycle::Intellectual, N_("intellectual"), N_("Intellectual"), N_("Intellectual: both high"),
     N_("Intellectual: both critical"), 829, 25, {0, 255, 255}, true},
}};
// clang-format on
inline constexpr std::size_t CycleCount = CycleTable.size();

constexpr const CycleDefinition& DefinitionOf(Cycle cycle) {
    return CycleTable[static_cast<std::size_t>(cycle)];
}

// Every cycle, in the table's order.
inline constexpr std::array<Cycle, CycleCount> AllCycles = [] {
    std::array<Cycle, CycleCount> cycles{};
    for (std::size_t i = 0; i < CycleCount; ++i)
        cycles[i] = CycleTable[i].cycle;
    return cycles;
}();

// The cycles the window shows, in the order of its columns.
inline constexpr std::size_t WindowCycleCount = static_cast<std::size_t>(
    std::count_if(CycleTable.begin(), CycleTable.end(), [](const auto& c) { return c.inWindow; }));
inline constexpr std::array<Cycle, WindowCycleCount> WindowCycles = [] {
    std::array<Cycle, WindowCycleCount> cycles{};
    std::size_t column = 0;
    for (const CycleDefinition& definition : CycleTable)
        if (definition.inWindow)
            cycles[column++] = definition.cycle;
    return cycles;
}();

// The table lists each cycle at its own place, and whole-day phases are exact: a day offset d lies
// (scale * d) mod period parts of period into the cycle, and both its zeros (at 0 and, for an
// even period, at period / 2) are met exactly.
inline constexpr bool CycleTableIsSound = [] {
    for (std::size_t i = 0; i < CycleCount; ++i)
        if (static_cast<std::size_t>(CycleTable[i].cycle) != i || CycleTable[i].period <= 0 ||
            CycleTable[i].scale <= 0)
            return false;
    return true;
}();
static_assert(CycleTableIsSound, "each cycle at its own place, with a positive length");
// The window has three columns of value boxes.
static_assert(WindowCycleCount == 3, "the window shows three cycles");

} // namespace keldora
