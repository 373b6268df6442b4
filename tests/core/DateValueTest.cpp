/*
 * Checks the conversion between calendar dates and date values, numbers that count days from 30
 * December 1899 with the time of day as their fraction. Each table row is encoded and decoded
 * again, so both directions must agree on the same value. The remaining test fixes the limits of
 * the range and the errors raised beyond them.
 */
#include "DateValue.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace keldora {
namespace {

using namespace std::chrono;

struct ValueCase {
    year_month_day date;
    milliseconds timeOfDay;
    double value;
};

class DateValueTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(DateValueTest, EncodesAndDecodesTheDayAndTimeOfDay) {
    const auto& c = GetParam();
    // Exact comparison of doubles works here because quarters and halves of a day have exact
    // binary forms.
    EXPECT_EQ(EncodeDateValue(c.date, c.timeOfDay), c.value);
    const DateParts parts = DecodeDateValue(c.value);
    EXPECT_EQ(parts.date, c.date);
    EXPECT_EQ(parts.timeOfDay, c.timeOfDay);
}

// Before day 0 the fraction still counts forward from midnight, although the number is negative:
// 29 December 1899 at 06:00 is -1.25, not -0.75.
INSTANTIATE_TEST_SUITE_P(Days, DateValueTest,
                         ::testing::Values(ValueCase{1899y / December / 30, 0ms, 0.0},
                                           ValueCase{1899y / December / 30, 18h, 0.75},
                                           ValueCase{1899y / December / 29, 6h, -1.25},
                                           ValueCase{1899y / December / 29, 12h, -1.5},
                                           ValueCase{1899y / December / 31, 12h, 1.5},
                                           ValueCase{1990y / March / 1, 0ms, 32933.0},
                                           ValueCase{2005y / May / 16, 0ms, 38488.0},
                                           ValueCase{1y / January / 1, 0ms, -693593.0},
                                           ValueCase{9999y / December / 31, 0ms, 2958465.0}));

TEST(DateValue, RangeIsYearsOneTo9999) {
    EXPECT_TRUE(IsDateValueInRange(-693593.0));
    // The fraction is only a time of day, so this is still 1 January of the year 1, late in the
    // evening. The next whole number down is the day before.
    EXPECT_TRUE(IsDateValueInRange(-693593.99));
    EXPECT_FALSE(IsDateValueInRange(-693594.0));
    EXPECT_TRUE(IsDateValueInRange(2958465.99));
    EXPECT_FALSE(IsDateValueInRange(2958466.0));
    EXPECT_FALSE(IsDateValueInRange(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(IsDateValueInRange(std::numeric_limits<double>::infinity()));
    // Such a value is finite but far too large for an integer day count, so the range has to be
    // checked before any conversion.
    EXPECT_FALSE(IsDateValueInRange(1e300));
    EXPECT_THAT(
        [] { DecodeDateValue(1e300); },
        test::FailsWith<std::invalid_argument>("DecodeDateValue: value outside years 1 to 9999"));
    // The chrono types can hold a day that does not exist, such as 29 February 2001, so the
    // encoder has to refuse it itself.
    EXPECT_THAT([] { EncodeDateValue(year{2001} / 2 / 29); },
                test::FailsWith<std::invalid_argument>("EncodeDateValue: not a calendar date"));
}

} // namespace
} // namespace keldora
