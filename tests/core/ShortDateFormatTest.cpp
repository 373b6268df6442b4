/*
 * Checks how a strftime-style date format becomes a pattern and a separator, and that dates
 * written with the result read back. The table tests pass literal formats to
 * ShortDateFormatFromPosix, so the process locale plays no part in choosing the format. The locale
 * tests switch the whole process with test::LocaleScope, then look at the shared format through
 * CurrentShortDateFormat, FormatDateText and ParseDateText. They depend on each scope ending in
 * the C locale, because that format outlives a single test.
 */
#include "ShortDateFormat.h"

#include "DateText.h"
#include "LocaleRoundTrip.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace keldora {
namespace {

// In the expected pattern '/' marks where the separator goes, whatever character that is:
// dd/mm/yyyy with '.' writes 26 May 1989 as 26.05.1989.
struct PosixCase {
    const char* posix;
    const char* pattern;
    char separator;
};

class ShortDateFormatFromPosixTest : public ::testing::TestWithParam<PosixCase> {};

TEST_P(ShortDateFormatFromPosixTest, TurnsTheLocaleFormatIntoPatternAndSeparator) {
    const auto& c = GetParam();
    const ShortDateFormat format = ShortDateFormatFromPosix(c.posix);
    // gtest would print the parameter struct as raw bytes, so the format is added to name the
    // failing row.
    EXPECT_EQ(format.pattern, c.pattern) << c.posix;
    EXPECT_EQ(format.separator, c.separator) << c.posix;
}

// Rows that fall back keep the first date field's order and the first usable separator. "%d/%m-%Y"
// mixes two and is joined by '/' throughout; "%Y.%d.%m" begins with the year and so becomes
// yyyy/mm/dd; "%-d.%-m" has no year and gains yyyy, while its unpadded d and m stay.
INSTANTIATE_TEST_SUITE_P(
    Formats, ShortDateFormatFromPosixTest,
    ::testing::Values(
        PosixCase{"%m/%d/%y", "mm/dd/yy", '/'}, PosixCase{"%d.%m.%Y", "dd/mm/yyyy", '.'},
        PosixCase{"%Y-%m-%d", "yyyy/mm/dd", '-'}, PosixCase{"%F", "yyyy/mm/dd", '-'},
        PosixCase{"%D", "mm/dd/yy", '/'}, PosixCase{"%e/%-m/%Y", "d/m/yyyy", '/'},
        PosixCase{"%Od.%Om.%EY", "dd/mm/yyyy", '.'}, PosixCase{"%d'%m'%Y", "dd/mm/yyyy", '\''},
        // Blanks around the separator, and a separator after the year, stay.
        PosixCase{"%d. %m. %Y", "dd/' 'mm/' 'yyyy", '.'},
        PosixCase{"%Y.%m.%d.", "yyyy/mm/dd/", '.'},
        PosixCase{" %d.%m.%Y ", "' 'dd/mm/yyyy' '", '.'},
        PosixCase{"%OC%Oy-%m-%d", "yyyy/mm/dd", '-'},
        // Texts that would not read back: the numbers alone, in the order of the
        // first date field, joined by the separator.
        PosixCase{"%d %b %Y", "dd/mm/yyyy", '/'}, PosixCase{"%d. %b %Y", "dd/mm/yyyy", '.'},
        PosixCase{"%A, %B %d, %Y", "mm/dd/yyyy", '/'},
        PosixCase{"%a, %Y.eko %bren %da", "yyyy/mm/dd", '/'},
        PosixCase{"%Y\xe5\xb9\xb4%m\xe6\x9c\x88%d\xe6\x97\xa5", "yyyy/mm/dd", '/'},
        PosixCase{"%Y.%d.%m", "yyyy/mm/dd", '.'}, PosixCase{"%d/%m-%Y", "dd/mm/yyyy", '/'},
        PosixCase{"%d %m %Y", "dd/mm/yyyy", '/'}, PosixCase{"%d.%m.%Y dm", "dd/mm/yyyy", '.'},
        PosixCase{"%d.%m.%Y %H:%M", "dd/mm/yyyy", '.'}, PosixCase{"%-d.%-m", "d/m/yyyy", '.'},
        PosixCase{"%A, %B %d", "mm/dd/yyyy", '/'},
        // Nothing of a date: the defaults.
        PosixCase{"", "m/d/yy", '/'}, PosixCase{"%H:%M", "m/d/yy", '/'},
        PosixCase{"%A", "m/d/yy", '/'}));

// Whatever the locale's format, what it writes reads back as the same day.
class PosixRoundTripTest : public ::testing::TestWithParam<const char*> {};

TEST_P(PosixRoundTripTest, EveryDayReadsBack) {
    const ShortDateFormat format = ShortDateFormatFromPosix(GetParam());
    // ADD_FAILURE does not end the test, so one run lists every failure returned for the format.
    for (const auto& failure : test::RoundTripFailures(format, 2025))
        ADD_FAILURE() << GetParam() << " (pattern " << format.pattern << ", separator "
                      << format.separator << "): " << failure;
}

// No pattern is expected here, only the round trip, so formats with a repeated field, a missing
// day or a lone percent sign can share the list.
INSTANTIATE_TEST_SUITE_P(Formats, PosixRoundTripTest,
                         ::testing::Values("%d%m%Y", "%Y %m %d", "%m-%Y-%d", "%d/%d/%Y", "%y",
                                           "%B %Y", "%e.%e.%e", "%d-%m-%Y-", "%%%d%%%m%%%Y",
                                           "%d\"%m\"%Y", "x%d.%m.%Y", "%d . %m . %Y", "%d.%m.%Y x",
                                           "%d..%m..%Y", "%C%y/%m/%d", "%d/%m/%C", "%Ey/%Om/%Od",
                                           "%", "%d/%m/%Y%"));

TEST(ShortDateFormatFromPosix, AnOverlongPatternCountsAsUnreadable) {
    // The format is 308 characters long. Its pattern drops to the default m/d/yy, yet the '.'
    // found in it is kept, unlike the empty format, which gives '/'.
    const ShortDateFormat format = ShortDateFormatFromPosix("%d.%m.%Y" + std::string(300, 'x'));
    EXPECT_EQ(format.pattern, "m/d/yy");
    EXPECT_EQ(format.separator, '.');
}

struct LocaleCase {
    const char* locale;
    const char* pattern;
    char separator;
    const char* januaryLong;
    const char* sample; // 26 May 1989 as the locale writes it
};

class LocaleFormatTest : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LocaleFormatTest, ReadsTheFormatAndNamesOfTheLocale) {
    const auto& c = GetParam();
    // This has to come before the format is read: its constructor reloads the shared format, and
    // throws if the locale is not installed, so the checks cannot run against another locale.
    const test::LocaleScope scope(c.locale);
    const ShortDateFormat& format = CurrentShortDateFormat();
    EXPECT_EQ(format.pattern, c.pattern);
    EXPECT_EQ(format.separator, c.separator);
    EXPECT_EQ(format.longMonthNames[0], c.januaryLong);
    // Tests pattern and separator together: dd/' 'mm/' 'yy with '.' must give "26. 05. 89".
    EXPECT_EQ(FormatDateText(test::Day(1989, 5, 26)), c.sample);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, LocaleFormatTest,
    ::testing::Values(LocaleCase{"C", "mm/dd/yy", '/', "January", "05/26/89"},
                      LocaleCase{"de_DE.UTF-8", "dd/mm/yyyy", '.', "Januar", "26.05.1989"},
                      LocaleCase{"en_GB.UTF-8", "dd/mm/yy", '/', "January", "26/05/89"},
                      LocaleCase{"en_US.UTF-8", "mm/dd/yyyy", '/', "January", "05/26/1989"},
                      // Blanks after the separator are kept.
                      LocaleCase{"fr_CH.UTF-8", "dd/' 'mm/' 'yy", '.', "janvier", "26. 05. 89"},
                      // Month names, and the year, month and day words, would not read back.
                      LocaleCase{"nb_NO.UTF-8", "dd/mm/yyyy", '.', "januar", "26.05.1989"},
                      LocaleCase{"ja_JP.UTF-8", "yyyy/mm/dd", '/', "1\xe6\x9c\x88", "1989/05/26"}));

TEST(LocaleFormat, ReadShortDateFormatFollowsTheProcessLocale) {
    {
        const test::LocaleScope german("de_DE.UTF-8");
        // A one-digit day is accepted although the German pattern has dd.
        EXPECT_EQ(ParseDateText("6.03.1989"), test::Day(1989, 3, 6));
        EXPECT_EQ(CurrentShortDateFormat().shortDayNames[0], "So");
    }
    // The inner block has ended, so the scope's destructor has already reloaded the C format. Day
    // names start at Sunday, hence "So" above and "Sun" here.
    EXPECT_EQ(CurrentShortDateFormat().pattern, "mm/dd/yy");
    EXPECT_EQ(CurrentShortDateFormat().shortDayNames[0], "Sun");
}

} // namespace
} // namespace keldora
