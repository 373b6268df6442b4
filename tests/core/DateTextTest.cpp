/*
 * Checks the writing of a date value as text by a short date pattern, and the reading of such text
 * back into a date value. FormatDateText walks through the pattern and replaces its tokens, while
 * ParseDateText takes only the order of day, month and year from the pattern and expects numbers
 * divided by the separator. Both get a ShortDateFormat, built here by Format, and reading also
 * gets the current year, so the results do not depend on the clock. Tables hold the single cases,
 * and a round trip near the end joins the two directions.
 */
#include "DateText.h"

#include "Errors.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace keldora {
namespace {

using test::Day;

// Only the pattern and the separator are set; the day and month names keep the defaults of
// ShortDateFormat, which the expected texts show to be English.
ShortDateFormat Format(std::string pattern, char separator) {
    ShortDateFormat format;
    format.pattern = std::move(pattern);
    format.separator = separator;
    return format;
}

// The separator replaces each unquoted slash of the pattern, while a dot or a hyphen in the
// pattern is copied as it stands. So "dd/MM/yyyy" with a dot gives "06.03.1989".
struct FormatCase {
    const char* pattern;
    char separator;
    double value;
    const char* expected;
};

class FormatDateTextTest : public ::testing::TestWithParam<FormatCase> {};

// A token is a run of one letter in one case: "dd" gives "06", but "dD" is two tokens and gives
// "66". Three letters give a short name and four or more the long one; for years, one or two
// letters give two digits and more give four. The letters h, n, s and a write nothing, so "ampm"
// becomes "5p5" in May. Quoted text is copied without its quotes, and an unclosed quote runs to
// the end. A value of -0.75 still belongs to 30 December 1899, day 0.
TEST_P(FormatDateTextTest, WritesEachTokenOfThePattern) {
    const auto& c = GetParam();
    EXPECT_EQ(FormatDateText(c.value, Format(c.pattern, c.separator)), c.expected)
        << "pattern " << c.pattern;
}

// 26 May 1989 was a Friday, 6 March 1989 a Monday.
INSTANTIATE_TEST_SUITE_P(
    Tokens, FormatDateTextTest,
    ::testing::Values(FormatCase{"dd.MM.yyyy", '.', Day(1989, 5, 26), "26.05.1989"},
                      FormatCase{"dd/MM/yyyy", '.', Day(1989, 3, 6), "06.03.1989"},
                      FormatCase{"M/d/yy", '/', Day(1989, 5, 26), "5/26/89"},
                      FormatCase{"M/d/yyyy", '-', Day(1989, 5, 26), "5-26-1989"},
                      FormatCase{"yyyy-MM-dd", '-', Day(1989, 5, 26), "1989-05-26"},
                      FormatCase{"d m", '/', Day(1989, 3, 6), "6 3"},
                      FormatCase{"ddd dddd ddddd", '/', Day(1989, 3, 6), "Mon Monday Monday"},
                      FormatCase{"mmm mmmm MMMMMM", '/', Day(1989, 3, 6), "Mar March March"},
                      FormatCase{"dD mM", '/', Day(1989, 3, 6), "66 33"},
                      FormatCase{"y yy yyy yyyyy", '/', Day(1989, 3, 6), "89 89 1989 1989"},
                      FormatCase{"yy yyyy", '/', Day(5, 1, 2), "05 0005"},
                      FormatCase{"yy", '/', Day(2000, 1, 2), "00"},
                      FormatCase{"dd 'de' mmmm", '/', Day(1989, 5, 26), "26 de May"},
                      FormatCase{"d \"d/m 'y'\" m", '/', Day(1989, 5, 26), "26 d/m 'y' 5"},
                      FormatCase{"d 'never closed d/m", '/', Day(1989, 5, 26),
                                 "26 never closed d/m"},
                      FormatCase{"dd hh:nn:ss ampm", '/', Day(1989, 5, 26), "26 :: 5p5"},
                      FormatCase{"dd#mm%y!", '/', Day(1989, 5, 26), "26#05%89!"},
                      FormatCase{"//", ':', Day(1989, 5, 26), "::"},
                      FormatCase{"dd.mm.yyyy", '.', -1.25, "29.12.1899"},
                      FormatCase{"dd.mm.yyyy", '.', -0.75, "30.12.1899"},
                      // Rounded to the millisecond before the day is taken.
                      FormatCase{"dd.mm.yyyy", '.', 1.0 - 1e-10, "31.12.1899"},
                      FormatCase{"dd.mm.yyyy", '.', 1.0 - 1e-3, "30.12.1899"}));

TEST(FormatDateText, StopsAfter256Characters) {
    std::string pattern;
    for (int i = 0; i < 60; ++i)
        pattern += "mmmm/"; // "September" and a separator: 10 characters each
    // The 60 repeats would make 600 characters, so the cut falls inside the 26th "September".
    const std::string text = FormatDateText(Day(1989, 9, 1), Format(pattern, '.'));
    EXPECT_EQ(text.size(), 256u);
    EXPECT_EQ(text.substr(0, 20), "September.September.");
}

// The limit counts characters of the locale's character set: a cut never ends inside one.
TEST(FormatDateText, StopsAfter256CharactersOfTheLocale) {
    const std::string zhe = "\xd0\xb6"; // one character, two bytes in UTF-8
    std::string letters;
    for (int i = 0; i < 300; ++i)
        letters += zhe;
    // The single "a" shifts the two-byte letters to odd positions. A limit of 256 bytes would then
    // fall in the middle of a letter, which an even start would hide.
    const ShortDateFormat format = Format("'a" + letters + "'", '.');
    // One "a" and 255 letters make 256 characters, but 511 bytes.
    std::string expected = "a";
    for (int i = 0; i < 255; ++i)
        expected += zhe;
    {
        // The scope ends the Russian locale before the last check, which needs the C locale. There
        // the same pattern is cut after 256 bytes, halfway through a letter.
        const test::LocaleScope russian("ru_RU.UTF-8");
        EXPECT_EQ(FormatDateText(Day(1989, 9, 1), format), expected);
        // Bytes that start no character count one each.
        EXPECT_EQ(FormatDateText(Day(1989, 9, 1), Format(std::string(300, '\xff'), '.')),
                  std::string(256, '\xff'));
    }
    // In the C locale every byte is a character.
    EXPECT_EQ(FormatDateText(Day(1989, 9, 1), format), expected.substr(0, 256));
}

TEST(FormatDateText, FourYearDigitsWhateverThePattern) {
    // YearDigits::Four widens the "yy" and "y" tokens to four digits, but the quoted 'yy' in the
    // second check is plain text and stays.
    EXPECT_EQ(FormatDateText(Day(1960, 3, 1), Format("mm/dd/yy", '/'), YearDigits::Four),
              "03/01/1960");
    EXPECT_EQ(FormatDateText(Day(1960, 3, 1), Format("d.m.y 'yy'", '.'), YearDigits::Four),
              "1.3.1960 yy");
}

TEST(FormatDateText, RefusesValuesOutsideTheYearsItCanWrite) {
    // Both values must give the same message. NaN needs its own check because every ordered
    // comparison with it is false, so a test for "too small or too large" alone would let it
    // through.
    const auto outside = test::FailsWith<EConvertError>("Date value outside the years 1 to 9999");
    EXPECT_THAT([] { FormatDateText(1e12, Format("d/m/y", '/')); }, outside);
    EXPECT_THAT(
        [] { FormatDateText(std::numeric_limits<double>::quiet_NaN(), Format("d/m/y", '/')); },
        outside);
}

TEST(FormatDateText, UsesTheNamesOfTheFormat) {
    ShortDateFormat format = Format("ddd, d mmmm", '/');
    // Day names count from Sunday as 0, so 1 is Monday, and month names count from January as 0,
    // so 2 is March.
    format.shortDayNames[1] = "Mo";
    format.longMonthNames[2] = "M\xc3\xa4rz";
    EXPECT_EQ(FormatDateText(Day(1989, 3, 6), format), "Mo, 6 M\xc3\xa4rz");
}

// One text to read. The current year supplies a year that the text leaves out and decides the
// century of a two-digit one.
struct ParseCase {
    const char* pattern;
    char separator;
    int currentYear;
    const char* text;
    double expected; // 0 stands for "fails"
};

// As a date value 0 is 30 December 1899, so no row of these tables can expect that date.
constexpr double Fails = 0;

class ParseDateTextTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseDateTextTest, ReadsOrRefusesTheText) {
    const auto& c = GetParam();
    const ShortDateFormat format = Format(c.pattern, c.separator);
    if (c.expected == Fails) {
        // The message repeats the text exactly as given, including its blanks, whatever the reason
        // for the refusal.
        EXPECT_THAT(
            [&] { ParseDateText(c.text, format, c.currentYear); },
            test::FailsWith<EConvertError>(std::string("'") + c.text + "' is not a valid date"));
    } else {
        EXPECT_EQ(ParseDateText(c.text, format, c.currentYear), c.expected) << c.text;
    }
}

// Blanks around numbers and separators are skipped, but a tab is not. One trailing separator is
// accepted after a full date, while after day and month alone it announces a year that never
// comes, so "26.05." fails. Two numbers take the current year. Four year digits are taken
// literally, so "0089" is the year 89, but "0" means 2000. Impossible dates are refused and not
// carried over into the next month: 29 February 1900 fails because that year was not a leap year.
INSTANTIATE_TEST_SUITE_P(
    DayMonthYear, ParseDateTextTest,
    ::testing::Values(ParseCase{"dd.MM.yyyy", '.', 2025, "6.03.1989", Day(1989, 3, 6)},
                      ParseCase{"dd.MM.yyyy", '.', 2025, "06.03.1989.", Day(1989, 3, 6)},
                      ParseCase{"dd.MM.yyyy", '.', 2025, " 6 . 03 . 1989 ", Day(1989, 3, 6)},
                      ParseCase{"dd.MM.yyyy", '.', 2025, "  6  .  03  .  1989  .  ",
                                Day(1989, 3, 6)},
                      ParseCase{"dd.MM.yyyy", '.', 2025, "26.05", Day(2025, 5, 26)},
                      ParseCase{"dd.MM.yyyy", '.', 2025, "26.05.", Fails},
                      ParseCase{"dd.MM.yyyy", '.', 2025, "26.05.1989x", Fails},
                      ParseCase{"dd.MM.yyyy", '.', 2025, "26-05-1989", Fails},
                      ParseCase{"dd.MM.yyyy", '.', 2025, "31.02.1989", Fails},
                      ParseCase{"dd.MM.yyyy", '.', 2025, "29.02.1900", Fails},
                      ParseCase{"dd.MM.yyyy", '.', 2025, "29.02.2000", Day(2000, 2, 29)},
                      ParseCase{"dd.MM.yyyy", '.', 2025, "", Fails},
                      ParseCase{"dd.MM.yyyy", '.', 2025, "   ", Fails},
                      ParseCase{"dd.MM.yyyy", '.', 2025, "26.05.19890", Fails},
                      ParseCase{"dd.MM.yyyy", '.', 2025, "26.05.0089", Day(89, 5, 26)},
                      ParseCase{"dd.MM.yyyy", '.', 2025, "26.05.10000", Fails},
                      ParseCase{"dd.MM.yyyy", '.', 2025, "1.1.0", Day(2000, 1, 1)},
                      ParseCase{"dd.MM.yyyy", '.', 2025, "1.1.000", Fails},
                      ParseCase{"dd.MM.yyyy", '.', 2025, "0.1.2000", Fails},
                      ParseCase{"dd.MM.yyyy", '.', 2025, "1.13.2000", Fails},
                      ParseCase{"dd.MM.yyyy", '.', 2025, "\t6.03.1989", Fails},
                      ParseCase{"dd.MM.yyyy", '.', 2025, "6..03.1989", Fails},
                      ParseCase{"dd.MM.yyyy", '.', 2025, "6.03.1989..", Fails},
                      ParseCase{"dd.MM.yyyy", '.', 2025, "+6.03.1989", Fails},
                      ParseCase{"dd.MM.yyyy", '.', 2025, "31.12.9999", Day(9999, 12, 31)}));

// A two-digit year falls in the hundred years that begin 50 years before the current one. For 2025
// these are 1975 to 2074, so 75 gives 1975 and 74 gives 2074; one year earlier the window begins
// at 1974 and 74 gives 1974. A year with four digits ignores the window, as the last row shows.
INSTANTIATE_TEST_SUITE_P(
    CenturyWindow, ParseDateTextTest,
    ::testing::Values(ParseCase{"dd.MM.yy", '.', 2025, "26.05.89", Day(1989, 5, 26)},
                      ParseCase{"dd.MM.yy", '.', 2025, "26.05.75", Day(1975, 5, 26)},
                      ParseCase{"dd.MM.yy", '.', 2025, "26.05.74", Day(2074, 5, 26)},
                      ParseCase{"dd.MM.yy", '.', 2025, "26.05.00", Day(2000, 5, 26)},
                      ParseCase{"dd.MM.yy", '.', 2025, "26.05.5", Day(2005, 5, 26)},
                      // The window is that of the year of reading.
                      ParseCase{"dd.MM.yy", '.', 2024, "26.05.74", Day(1974, 5, 26)},
                      ParseCase{"dd.MM.yy", '.', 2026, "26.05.60", Day(2060, 5, 26)},
                      ParseCase{"dd.MM.yy", '.', 2026, "26.05.1960", Day(1960, 5, 26)}));

// The order is fixed by the pattern and never guessed from the numbers: "26/5/1989" fails where
// the month comes first, because there is no month 26. With two numbers the year is the missing
// part, so "5-26" under a year-first pattern is month and day. A pattern without a deciding
// letter, such as "###", is read as month, day, year.
INSTANTIATE_TEST_SUITE_P(
    OtherOrders, ParseDateTextTest,
    ::testing::Values(ParseCase{"M/d/yyyy", '/', 2025, "5/26/1989", Day(1989, 5, 26)},
                      ParseCase{"M/d/yyyy", '/', 2025, "26/5/1989", Fails},
                      ParseCase{"M/d/yyyy", '/', 2025, "5/26", Day(2025, 5, 26)},
                      ParseCase{"yyyy-MM-dd", '-', 2025, "1989-05-26", Day(1989, 5, 26)},
                      ParseCase{"yyyy-MM-dd", '-', 2025, "5-26", Day(2025, 5, 26)},
                      ParseCase{"yyyy-MM-dd", '-', 2025, "89-05-26", Day(1989, 5, 26)},
                      ParseCase{"yyyy-MM-dd", '-', 2025, "1989/05/26", Fails},
                      // The first of d, m, y and e anywhere decides, quoted or not.
                      ParseCase{"'y' dd.mm", '.', 2025, "1989.05.26", Day(1989, 5, 26)},
                      ParseCase{"gg ee/mm/dd", '/', 2025, "1989/05/26", Day(1989, 5, 26)},
                      ParseCase{"###", '/', 2025, "5/26/1989", Day(1989, 5, 26)}));

// Two digits, two digits and four, as the lists store dates: read on a short path of their own,
// which must agree with the general reading, valid or not.
INSTANTIATE_TEST_SUITE_P(
    StoredShape, ParseDateTextTest,
    ::testing::Values(ParseCase{"dd.MM.yyyy", '.', 2025, "31.12.1999", Day(1999, 12, 31)},
                      ParseCase{"dd.MM.yyyy", '.', 2025, "31.04.1999", Fails},
                      ParseCase{"dd.MM.yyyy", '.', 2025, "00.05.1999", Fails},
                      ParseCase{"dd.MM.yyyy", '.', 2025, "05.00.1999", Fails},
                      ParseCase{"dd.MM.yyyy", '.', 2025, "05.13.1999", Fails},
                      ParseCase{"dd.MM.yyyy", '.', 2025, "05.05.0000", Fails},
                      ParseCase{"dd.MM.yyyy", '.', 2025, "05.05.0001", Day(1, 5, 5)},
                      ParseCase{"dd.MM.yyyy", '.', 2025, "05.05.19a9", Fails},
                      ParseCase{"dd.MM.yyyy", '.', 2025, "05.05 1989", Fails},
                      ParseCase{"MM/dd/yyyy", '/', 2025, "02/29/2000", Day(2000, 2, 29)},
                      ParseCase{"MM/dd/yyyy", '/', 2025, "02/29/2001", Fails},
                      ParseCase{"MM/dd/yyyy", '/', 2025, "29/02/2000", Fails},
                      ParseCase{"MM/dd/yyyy", '/', 2025, "2/29/2000 ", Day(2000, 2, 29)},
                      ParseCase{"yyyy-MM-dd", '-', 2025, "2000-02-29", Day(2000, 2, 29)},
                      ParseCase{"yyyy-MM-dd", '-', 2025, "2000-29-02", Fails},
                      ParseCase{"yyyy-MM-dd", '-', 2025, "20-00-0229", Fails},
                      // A blank separator is skipped as a blank before it is looked for.
                      ParseCase{"dd MM yyyy", ' ', 2025, "26 05 1989", Fails},
                      ParseCase{"dd0MM0yyyy", '0', 2025, "2605051989", Fails}));

TEST(ParseDateText, ReadsBackWhatFormatDateTextWrites) {
    // Only the first pair spells out its type; the braces after it take theirs from it.
    for (const auto& [pattern, separator] :
         {std::pair{"dd.MM.yyyy", '.'}, {"M/d/yyyy", '/'}, {"yyyy-MM-dd", '-'}, {"d/m/yy", '/'}}) {
        const ShortDateFormat format = Format(pattern, separator);
        // The pattern "d/m/yy" loses the century, so the days must lie in the window from 1975 to
        // 2074 for the round trip to succeed.
        for (const double day : {Day(1989, 5, 26), Day(2000, 2, 29), Day(1999, 12, 31)}) {
            const std::string text = FormatDateText(day, format);
            EXPECT_EQ(ParseDateText(text, format, 2025), day) << pattern << " " << text;
        }
    }
}

// A pattern that is good for writing need not be good for reading: a month written as a name is no
// number, and the text is refused even though FormatDateText has just produced it.
TEST(ParseDateText, NamesAndQuotedTextDoNotReadBack) {
    const ShortDateFormat format = Format("dd mmm yyyy", ' ');
    EXPECT_EQ(FormatDateText(Day(1989, 5, 26), format), "26 May 1989");
    EXPECT_THAT([&] { ParseDateText("26 May 1989", format, 2025); },
                test::FailsWith<EConvertError>("'26 May 1989' is not a valid date"));
}

} // namespace
} // namespace keldora
