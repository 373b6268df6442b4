/*
 * Checks how the distance in days between two dates becomes a percentage for each of three cycles.
 * Date values go through DayOffset, which rounds their difference to whole days, and the offset
 * goes through CompatibilityPercentage, where only its distance from the nearest whole cycle
 * counts. Tables cover known points, and a separate integer calculation confirms the results over
 * a wide range. The last tests drive a Compatibility object, whose DayOffsetStep must run before
 * PercentageStep, because the second step takes no arguments and works from the stored offsets.
 */
#include "Compatibility.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

namespace keldora {
namespace {

using test::Day;

struct PercentageCase {
    double dayOffset;
    int physical, emotional, intellectual;
};

class PercentageTableTest : public ::testing::TestWithParam<PercentageCase> {};

TEST_P(PercentageTableTest, GivesThePercentagesOfEachCycle) {
    const auto& c = GetParam();
    EXPECT_EQ(CompatibilityPercentage(c.dayOffset, Cycle::Physical), c.physical);
    EXPECT_EQ(CompatibilityPercentage(c.dayOffset, Cycle::Emotional), c.emotional);
    EXPECT_EQ(CompatibilityPercentage(c.dayOffset, Cycle::Intellectual), c.intellectual);
}

// Offset 71 gives a physical 100 because three cycles take 71.07 days, and an emotional 0 because
// it is 2.497 cycles. Offsets of opposite sign expect equal percentages, so it does not matter
// which of two people comes first.
INSTANTIATE_TEST_SUITE_P(
    KnownOffsets, PercentageTableTest,
    ::testing::Values(PercentageCase{0, 100, 100, 100}, PercentageCase{1, 92, 92, 94},
                      PercentageCase{-1, 92, 92, 94}, PercentageCase{12, 2, 16, 28},
                      PercentageCase{-12, 2, 16, 28}, PercentageCase{14, 18, 2, 16},
                      PercentageCase{17, 44, 20, 2}, PercentageCase{33, 22, 68, 100},
                      PercentageCase{71, 100, 0, 72}, PercentageCase{83, 0, 84, 0},
                      PercentageCase{365, 18, 68, 98}, PercentageCase{-365, 18, 68, 98},
                      PercentageCase{366, 10, 74, 92}, PercentageCase{-1562, 86, 88, 80},
                      PercentageCase{2369, 100, 34, 12}, PercentageCase{3652060, 18, 94, 0},
                      PercentageCase{-3652060, 18, 94, 0}));

// The percentage by exact integer arithmetic: the cycle lengths are 2369/100, 2843/100 and
// 829/25 days, and no rounding of the calculation ever meets a tie.
int ExactPercentage(std::int64_t offset, std::int64_t numerator, std::int64_t denominator) {
    // x = offset * denominator / numerator; its distance from the nearest whole number is
    // min(r, numerator - r) / numerator with r = |offset * denominator| mod numerator.
    const std::int64_t r = std::llabs(offset * denominator) % numerator;
    const std::int64_t distanceTimes100 = 100 * std::min(r, numerator - r);
    // Adding half the divisor before the division rounds to the nearest whole number. For offset
    // 12 and 2369/100, r is 1200, the nearer distance 1169, and (233800 + 2369) / 4738 gives 49,
    // so the result is 100 - 98 = 2. There is no tie because the numerators are odd, while twice
    // the distance is even.
    const std::int64_t rounded = (2 * distanceTimes100 + numerator) / (2 * numerator);
    // The rounded distance lies between 0 and 50, so the result is an even number from 0 to 100.
    return static_cast<int>(100 - 2 * rounded);
}

TEST(CompatibilityPercentage, AgreesWithExactArithmeticOverTheWholeRange) {
    // Every offset near zero, then a stride through the whole range of dates.
    for (std::int64_t offset = -3652060; offset <= 3652060;
         offset += (std::llabs(offset) < 20000 ? 1 : 997)) {
        const auto d = static_cast<double>(offset);
        // ASSERT ends the test at the first wrong offset; EXPECT could report tens of thousands of
        // them.
        ASSERT_EQ(CompatibilityPercentage(d, Cycle::Physical), ExactPercentage(offset, 2369, 100))
            << offset;
        ASSERT_EQ(CompatibilityPercentage(d, Cycle::Emotional), ExactPercentage(offset, 2843, 100))
            << offset;
        ASSERT_EQ(CompatibilityPercentage(d, Cycle::Intellectual), ExactPercentage(offset, 829, 25))
            << offset;
    }
}

struct OffsetCase {
    const char* what;
    double main, other;
    std::int64_t expected;
};

class DayOffsetTest : public ::testing::TestWithParam<OffsetCase> {};

TEST_P(DayOffsetTest, RoundsTheDifferenceHalfToEven) {
    const auto& c = GetParam();
    EXPECT_EQ(DayOffset(c.main, c.other), c.expected) << c.what;
}

// The values are subtracted as plain numbers, other minus main. Two hours across midnight are
// 0.083 days and give 0 although the calendar day changes, and 1.5 to -1.5 gives -3 although the
// two noons are two days apart.
INSTANTIATE_TEST_SUITE_P(
    DateValues, DayOffsetTest,
    ::testing::Values(OffsetCase{"noon to next midnight, +0.5", 100.5, 101.0, 0},
                      OffsetCase{"+1.5", 100.5, 102.0, 2}, OffsetCase{"-0.5", 101.0, 100.5, 0},
                      OffsetCase{"-1.5", 102.0, 100.5, -2}, OffsetCase{"+2.5", 100.5, 103.0, 2},
                      OffsetCase{"23:00 to 01:00 the next day", 100.0 + 23.0 / 24, 101.0 + 1.0 / 24,
                                 0},
                      OffsetCase{"31 Dec 1899 noon to 29 Dec 1899 noon", 1.5, -1.5, -3},
                      OffsetCase{"1 Mar 1990 to 1 Mar 1991", 32933.6, 33298.6, 365},
                      OffsetCase{"1 Mar 1990 to 20 Nov 1985", 32933.25, 31371.25, -1562}));

TEST(Compatibility, StoredResultsAreZeroUntilTheFirstCalculation) {
    const Compatibility compatibility;
    for (const double offset : compatibility.DayOffsets())
        EXPECT_EQ(offset, 0.0);
    for (const auto& row : compatibility.Percentages())
        for (const int percentage : row)
            EXPECT_EQ(percentage, 0);
}

TEST(Compatibility, CalculatesEachComparisonPersonAgainstTheMainOne) {
    Compatibility compatibility;
    const double main = Day(1990, 3, 1) + 0.25;
    EXPECT_EQ(Day(1990, 3, 1), 32933.0);
    compatibility.DayOffsetStep(
        main, {Day(1990, 3, 1) + 0.25, Day(1991, 3, 1) + 0.25, Day(1985, 11, 20) + 0.25});
    // Reads the offsets stored by the step before it, so the order of the two calls matters.
    compatibility.PercentageStep();
    EXPECT_EQ(compatibility.DayOffsets(), (std::array<double, 3>{0, 365, -1562}));
    EXPECT_EQ(compatibility.Percentages(),
              (PercentageTable{{{100, 100, 100}, {18, 68, 98}, {86, 88, 80}}}));

    // A new calculation replaces every stored result.
    compatibility.DayOffsetStep(main, {Day(1990, 3, 13), Day(1990, 3, 15), Day(1990, 3, 18)});
    compatibility.PercentageStep();
    // The main value carries a quarter of a day and these three do not, so the differences 11.75,
    // 13.75 and 16.75 round to 12, 14 and 17.
    EXPECT_EQ(compatibility.DayOffsets(), (std::array<double, 3>{12, 14, 17}));
    EXPECT_EQ(compatibility.Percentages(),
              (PercentageTable{{{2, 16, 28}, {18, 2, 16}, {44, 20, 2}}}));
    // People are counted from 0, so 2 is the third one, with offset 17.
    EXPECT_EQ(compatibility.Percentage(2, Cycle::Physical), 44);
}

} // namespace
} // namespace keldora
