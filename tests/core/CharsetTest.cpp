/*
 * Checks how text moves between character sets, from a single conversion up to what the current
 * locale calls for. A table drives ConvertCharset through both rules for what cannot be converted,
 * failing at a given byte or putting a substitute in its place. The later tests keep one converter
 * for several texts, and require that sets which change ASCII bytes are refused. Those that depend
 * on the locale set it through a LocaleScope first, because the functions they call take no
 * character set.
 */
#include "Charset.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace keldora {
namespace {

// The same four letters, eight bytes in UTF-8 and four in CP1251, serve as input in one direction
// and as the expected result in the other.
const std::string IvanUtf8 = "\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd"; // Иван
const std::string IvanCp1251 = "\xc8\xe2\xe0\xed";

struct ConvertCase {
    const char* what;
    std::string bytes;
    const char* from;
    const char* to;
    Unconvertible rule;
    std::string expected; // empty with failAt set: the conversion must fail there
    // Counted from 0; npos means that the conversion must succeed.
    std::size_t failAt = std::string::npos;
};

class ConvertCharsetTest : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(ConvertCharsetTest, ConvertsOrNamesTheFirstByteItCannot) {
    const auto& c = GetParam();
    // The choice rests on failAt and not on an empty expected text, because an empty input rightly
    // converts to an empty result.
    if (c.failAt == std::string::npos) {
        EXPECT_EQ(ConvertCharset(c.bytes, c.from, c.to, c.rule), c.expected) << c.what;
        return;
    }
    // Run once for each of the two matchers below, as each makes the call itself.
    const auto convert = [&] { ConvertCharset(c.bytes, c.from, c.to, c.rule); };
    // The message counts bytes from 1 and Offset from 0: in the text that starts with ab, the
    // failure at offset 2 is reported as byte 3.
    EXPECT_THAT(convert, test::FailsWith<ECharsetError>(
                             std::string("The text cannot be converted from ") + c.from + " to " +
                             c.to + " at byte " + std::to_string(c.failAt + 1)))
        << c.what;
    EXPECT_THAT(convert,
                testing::Throws<ECharsetError>(testing::Property(&ECharsetError::Offset, c.failAt)))
        << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ConvertCharsetTest,
    ::testing::Values(
        ConvertCase{"8-bit to UTF-8", IvanCp1251, "CP1251", "UTF-8", Unconvertible::Fail, IvanUtf8},
        ConvertCase{"UTF-8 to 8-bit", IvanUtf8, "UTF-8", "CP1251", Unconvertible::Fail, IvanCp1251},
        ConvertCase{"empty", "", "UTF-8", "CP1251", Unconvertible::Fail, ""},
        ConvertCase{"a character the 8-bit set lacks", "ab\xe6\x97\xa5", "UTF-8", "CP1251",
                    Unconvertible::Fail, "", 2},
        ConvertCase{"a byte that is no UTF-8",
                    "A\xff"
                    "B",
                    "UTF-8", "ISO-8859-1", Unconvertible::Fail, "", 1},
        ConvertCase{"cut inside a character", "A\xd0", "UTF-8", "CP1251", Unconvertible::Fail, "",
                    1},
        ConvertCase{"shown with the replacement character",
                    "A\xff"
                    "B\xd0",
                    "UTF-8", "UTF-8", Unconvertible::Replace,
                    "A\xef\xbf\xbd"
                    "B\xef\xbf\xbd"},
        ConvertCase{"shown with a question mark where the set has no replacement character",
                    "x\xe6\x97\xa5y", "UTF-8", "CP1251", Unconvertible::Replace, "x???y"}));

TEST(CharsetConverterTest, NamesAnUnknownSet) {
    EXPECT_THAT([] { CharsetConverter converter("NO-SUCH-SET", "UTF-8"); },
                test::FailsWith<ECharsetError>("Unknown character set NO-SUCH-SET"));
}

TEST(CharsetConverterTest, OneConverterServesManyTexts) {
    CharsetConverter toUtf8("CP1251", "UTF-8");
    EXPECT_EQ(toUtf8.Convert(IvanCp1251), IvanUtf8);
    EXPECT_EQ(toUtf8.Convert("Anna"), "Anna");
    // Repeats the first text after another one, so anything left over from an earlier conversion
    // would show.
    EXPECT_EQ(toUtf8.Convert(IvanCp1251), IvanUtf8);
}

TEST(LocaleCharsetTest, FollowsLcCtype) {
    {
        const test::LocaleScope scope("ru_RU.UTF-8");
        EXPECT_EQ(LocaleCharset(), "UTF-8");
    }
    // The inner block has ended the first scope by now, so the two locale settings never overlap.
    const test::LocaleScope scope("C");
    EXPECT_EQ(LocaleCharset(), "ANSI_X3.4-1968");
}

// Asked of iconv byte by byte, so that a set is judged by what it does, whatever its name.
TEST(AsciiCompatibleTest, OnlySetsThatKeepEveryAsciiByte) {
    // IBM037 is an EBCDIC set and UTF-16 uses two bytes for a letter, so neither keeps ASCII
    // bytes. An unknown name answers false here, while constructing a converter with it throws.
    const std::pair<const char*, bool> cases[] = {
        {"UTF-8", true},        {"CP1251", true},       {"KOI8-R", true},     {"ISO-8859-1", true},
        {"latin1", true},       {"GB18030", true},      {"ISIRI-3342", true}, {"UTF-7", false},
        {"UTF-16", false},      {"UTF-16LE", false},    {"UCS-4", false},     {"IBM037", false},
        {"ISO-2022-JP", false}, {"NO-SUCH-SET", false},
    };
    for (const auto& [charset, compatible] : cases)
        EXPECT_EQ(IsAsciiCompatible(charset), compatible) << charset;
}

// The sets are tried in both places, because either side of a conversion could alter line ends or
// digits.
TEST(AsciiCompatibleTest, AConverterRefusesEitherSetThatIsNot) {
    const std::string refused = "The character set UTF-7 is not ASCII-compatible: line ends, "
                                "digits and ASCII letters would not stay as they are";
    EXPECT_THAT([] { CharsetConverter converter("UTF-7", "UTF-8"); },
                test::FailsWith<ECharsetError>(refused));
    EXPECT_THAT([] { CharsetConverter converter("UTF-8", "UTF-7"); },
                test::FailsWith<ECharsetError>(refused));
}

TEST(LocaleTextAsUtf8Test, ConvertsOnlyWhatTheLocaleSetMakesOtherThanUtf8) {
    std::string scratch;
    {
        const test::LocaleScope scope("ru_RU.CP1251");
        bool replaced = false;
        EXPECT_EQ(LocaleTextAsUtf8(IvanCp1251, scratch, replaced), IvanUtf8);
        EXPECT_FALSE(replaced);
        // 0x98 is no character of CP1251.
        EXPECT_EQ(LocaleTextAsUtf8("a\x98z", scratch, replaced), "a\xef\xbf\xbdz");
        EXPECT_TRUE(replaced);
    }
    const test::LocaleScope scope("ru_RU.UTF-8");
    bool replaced = false;
    const std::string_view ascii = "Anna";
    // Compares addresses, not text: the result must view the caller's own bytes.
    EXPECT_EQ(LocaleTextAsUtf8(ascii, scratch, replaced).data(), ascii.data()); // no copy
    EXPECT_EQ(LocaleTextAsUtf8(IvanUtf8, scratch, replaced), IvanUtf8);
    EXPECT_FALSE(replaced);
    // Here the flag is set although the bytes come back unchanged, unlike under CP1251 above,
    // where the result already holds the replacement character.
    EXPECT_EQ(LocaleTextAsUtf8(IvanCp1251, scratch, replaced), IvanCp1251); // the writer replaces
    EXPECT_TRUE(replaced);
}

} // namespace
} // namespace keldora
