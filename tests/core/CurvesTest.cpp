/*
 * Checks the daily state of a cycle and the chart data built from it. CycleDayOf places one day on
 * a sine curve that starts at birth and tells whether it is high and whether it is critical;
 * MakeChartData does this over a run of days and, for two people, adds the days they share in each
 * cycle. The tests fix the rules at exact zero crossings first, then tie the cycle lengths to the
 * percentage calculation, and last compare charts with values computed day by day. Births on both
 * sides of 1899 are used because date values change sign there.
 */
#include "Curves.h"

#include "Errors.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace keldora {
namespace {

using test::Day;

// A birth date well after 1899 and one before it, so that negative date values are covered.
constexpr DateValue Birth = 32933;    // 1 March 1990
constexpr DateValue OldBirth = -5000; // 9 April 1886

// One day of one person's cycle. The two flags are independent, but the state name is "critical"
// whenever that flag is set, and only otherwise "high" or "low".
struct DayCase {
    const char* what;
    DateValue birth;
    double daysAfterBirth;
    Cycle cycle;
    bool high;
    bool critical;
    const char* state;
};

class CycleDayTest : public ::testing::TestWithParam<DayCase> {};

TEST_P(CycleDayTest, FollowsTheDayRules) {
    const DayCase& c = GetParam();
    const CycleDay day = CycleDayOf(c.birth + c.daysAfterBirth, c.birth, c.cycle);
    // High means strictly above zero, so a day exactly on zero is not high. Critical means that
    // the curve is exactly zero on this day or changes sign before the next one; a day that merely
    // leads up to an exact zero does not count.
    EXPECT_EQ(day.high, c.high) << c.what;
    EXPECT_EQ(day.critical, c.critical) << c.what;
    EXPECT_EQ(CycleStateName(day), c.state) << c.what;
    const double length = static_cast<double>(CycleLength(c.cycle));
    // Only the value has a tolerance. The flags above are compared exactly, so a rounding error
    // around zero must not leak into them.
    EXPECT_NEAR(day.value, std::sin(2 * std::numbers::pi * c.daysAfterBirth / length), 1e-12)
        << c.what;
}

// A physical cycle lasts 23.69 days and crosses zero at 11.845, so day 11 is high and critical and
// day 12 is low. After 2369 days exactly 100 cycles have passed, where a plain sine would leave a
// tiny remainder instead of zero. In the last row the time of birth counts: 11.5 days have passed
// and the curve is still high, while 12 would make it low.
INSTANTIATE_TEST_SUITE_P(
    ExactCases, CycleDayTest,
    ::testing::Values(
        DayCase{"the birth day is exactly 0", Birth, 0, Cycle::Physical, false, true, "critical"},
        DayCase{"the birth day before 1899", OldBirth, 0, Cycle::Emotional, false, true,
                "critical"},
        DayCase{"rising after birth", Birth, 1, Cycle::Physical, true, false, "high"},
        DayCase{"high, falls below 0 by the next day", Birth, 11, Cycle::Physical, true, true,
                "critical"},
        DayCase{"low after the fall", Birth, 12, Cycle::Physical, false, false, "low"},
        DayCase{"low, rises above 0 by the next day", Birth, 23, Cycle::Physical, false, true,
                "critical"},
        DayCase{"a whole number of physical cycles is exactly 0", Birth, 2369, Cycle::Physical,
                false, true, "critical"},
        DayCase{"the day before such a zero is not critical", Birth, 2368, Cycle::Physical, false,
                false, "low"},
        DayCase{"a whole number of intellectual cycles is exactly 0", OldBirth, 829,
                Cycle::Intellectual, false, true, "critical"},
        DayCase{"before birth, the day before a zero", Birth, -1, Cycle::Emotional, false, false,
                "low"},
        DayCase{"before birth, falling", Birth, -15, Cycle::Emotional, true, true, "critical"},
        DayCase{"a birth date with a time of day", Birth + 0.5, 11.5, Cycle::Physical, true, true,
                "critical"}));

// A cycle of an even period crosses zero at its half as exactly as at its start: a 38-day cycle's
// day 19 is critical, its value 0, and the days around it high before and low after.
TEST(CycleDays, AnEvenPeriodCrossesZeroAtItsHalfExactly) {
    // A period of 38 over a scale of 1. The real periods 2369, 2843 and 829 are odd, so their
    // half-cycle crossings never fall on a whole number of days and could not test this case.
    constexpr CycleFraction even{38, 1};
    for (const DateValue birth : {Birth, OldBirth}) {
        const CycleDay half = CycleDayOf(birth + 19, birth, even);
        EXPECT_TRUE(half.critical);
        EXPECT_EQ(half.value, 0.0);
        EXPECT_TRUE(CycleDayOf(birth + 18, birth, even).high);
        EXPECT_FALSE(CycleDayOf(birth + 18, birth, even).critical);
        EXPECT_FALSE(CycleDayOf(birth + 20, birth, even).high);
        EXPECT_FALSE(CycleDayOf(birth + 20, birth, even).critical);
        EXPECT_TRUE(CycleDayOf(birth + 38, birth, even).critical);
    }
}

// Every cycle's exact length is the calculation's: the percentage is 100 at whole periods.
TEST(CycleTable, EachLengthIsItsFractionAndItsPercentagesRepeatWithThePeriod) {
    for (const CycleDefinition& cycle : CycleTable) {
        EXPECT_EQ(CycleLength(cycle.cycle),
                  static_cast<long double>(cycle.period) / static_cast<long double>(cycle.scale));
        // As many days as the period make exactly as many cycles as the scale: 2369 days are 100
        // physical cycles, which puts both curves back in step.
        EXPECT_EQ(CompatibilityPercentage(static_cast<double>(cycle.period), cycle.cycle), 100);
        for (const double offset : {1.0, 12.0, 365.0})
            EXPECT_EQ(
                CompatibilityPercentage(offset + static_cast<double>(cycle.period), cycle.cycle),
                CompatibilityPercentage(offset, cycle.cycle))
                << cycle.key << " " << offset;
    }
}

TEST(SharedDays, APersonAgainstThemselfSharesEveryDay) {
    const ChartData chart =
        MakeChartData({{"Anna", Birth}, {"Anna again", Birth}}, Birth + 100, MaxDays, 0);
    for (const Cycle cycle : AllCycles) {
        int critical = 0;
        for (int day = 0; day < MaxDays; ++day) {
            const CycleDay one = CycleDayOf(chart.first + day, Birth, cycle);
            const SharedDay shared =
                chart.shared[static_cast<std::size_t>(cycle)][static_cast<std::size_t>(day)];
            // With two identical curves, both are high when one is, and both cross zero on the
            // same day.
            ASSERT_EQ(shared.high, one.high) << day;
            ASSERT_EQ(shared.critical, one.critical) << day;
            critical += shared.critical;
        }
        // Without this check the comparison would also pass if no day were ever critical.
        // Crossings come at most 16.58 days apart, half of the longest cycle, so more than one day
        // in 20 must be critical.
        EXPECT_GT(critical, MaxDays / 20); // about two in each cycle
    }
}

TEST(SharedDays, HalfACycleApartNeverBothHigh) {
    for (const Cycle cycle : AllCycles) {
        const double half = static_cast<double>(CycleLength(cycle)) / 2;
        const ChartPerson first{"first", Birth};
        // The half cycle is not a whole number of days, so this birth value has a time of day.
        // Shifted by exactly half a cycle, the second curve is the first with its sign reversed,
        // and the two cannot both be above zero.
        const ChartPerson second{"second", Birth + half};
        const ChartData chart = MakeChartData({first, second}, Birth, MaxDays, 0);
        for (const SharedDay& shared : chart.shared[static_cast<std::size_t>(cycle)])
            ASSERT_FALSE(shared.high);
    }
}

TEST(SharedDays, WholeDaysNearestToHalfACycleGiveZeroPercentAndOpposedCurves) {
    // 83 days is the first offset whose physical percentage is 0: it lies 0.0036 cycles from
    // half a cycle, so two such curves are never both more than slightly high.
    const DateValue other = Birth + 83;
    ASSERT_EQ(
        CompatibilityPercentage(static_cast<double>(DayOffset(Birth, other)), Cycle::Physical), 0);
    const ChartData chart = MakeChartData({{"a", Birth}, {"b", other}}, Birth, MaxDays, 0);
    for (int day = 0; day < MaxDays; ++day) {
        const double a = CycleDayOf(Birth + day, Birth, Cycle::Physical).value;
        const double b = CycleDayOf(Birth + day, other, Cycle::Physical).value;
        // 83 days are 3.5036 cycles, so the curves miss exact opposition by 0.0036 cycles and
        // their sum never exceeds about 0.023.
        ASSERT_NEAR(a + b, 0.0, 0.03) << day;
        // Index 0 is the physical cycle. When both curves are high, the smaller is at most half
        // their sum, well below the limit.
        if (chart.shared[0][static_cast<std::size_t>(day)].high) {
            ASSERT_LT(std::min(a, b), 0.03) << day;
        }
    }
}

TEST(MakeChartData, DatesTodayAndSharedDaysOnlyForTwo) {
    // The day texts follow the locale's short date, which in the C locale is month/day/year with
    // two year digits.
    const test::LocaleScope locale("C");
    const DateValue first = Day(2024, 2, 27);
    const ChartData one = MakeChartData({{"Anna", Birth}}, first, 5, Day(2024, 3, 1));
    EXPECT_EQ(one.dayTexts, (std::vector<std::string>{"02/27/24", "02/28/24", "02/29/24",
                                                      "03/01/24", "03/02/24"}));
    // Counted from 0: 2024 is a leap year, so 29 February is day 2 and 1 March day 3.
    EXPECT_EQ(one.today, 3);
    EXPECT_TRUE(one.shared[0].empty());

    const ChartData two =
        MakeChartData({{"Anna", Birth}, {"Boris", Birth + 12}}, first, 5, first + 5);
    EXPECT_EQ(two.today, std::nullopt); // the day after the last
    for (const auto& shared : two.shared)
        EXPECT_EQ(shared.size(), 5u);
}

TEST(MakeChartData, DaysPastTheLastDateFail) {
    // One day starting here still fits; the second would fall in the year 10000.
    const DateValue lastDay = Day(9999, 12, 31);
    EXPECT_NO_THROW(MakeChartData({{"Anna", Birth}}, lastDay, 1, 0));
    EXPECT_THAT(
        [&] {
            MakeChartData({{"Anna", Birth}}, lastDay, 2, 0);
        },
        test::FailsWith<EConvertError>("The days run past 31 December 9999"));
}

// The fraction is cut off towards zero, not rounded down: -1.25 belongs to day -1, while rounding
// down would give -2, a day too early.
TEST(DayOf, DropsTheTimeOfDayOnBothSidesOf1899) {
    EXPECT_EQ(DayOf(Birth + 0.75), Birth);
    EXPECT_EQ(DayOf(-1.25), -1.0); // 29 December 1899 06:00
    EXPECT_EQ(DayOf(OldBirth), OldBirth);
}

} // namespace
} // namespace keldora
