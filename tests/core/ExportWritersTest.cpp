// The writers of long exports take shortcuts for the common case (a name that needs no escape
// and no fold, told a word at a time): each must give what the general rule gives, for every
// name.
#include "ByteScan.h"
#include "ContentLines.h"
#include "ICalendarFile.h"
#include "Utf8.h"
#include "VCardFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

namespace keldora::test {
namespace {

using namespace std::chrono;

// The decoder's own verdict, a character at a time.
bool DecodesWhole(std::string_view text) {
    while (!text.empty()) {
        const std::size_t length = DecodeUtf8(text).length;
        if (length == 0)
            return false;
        text.remove_prefix(length);
    }
    return true;
}

TEST(Utf8Test, TheWordAtATimeCheckAgreesWithTheDecoder) {
    // The bytes where well-formed sequences begin and end: the borders of each lead's range and
    // of the second byte's, ASCII and those that are never UTF-8.
    const unsigned char bytes[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF,
                                   0xC0, 0xC1, 0xC2, 0xD0, 0xDF, 0xE0, 0xE1, 0xEC, 0xED,
                                   0xEE, 0xEF, 0xF0, 0xF3, 0xF4, 0xF5, 0xFF};
    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(bytes) - 1);
    std::uniform_int_distribution<std::size_t> length(0, 24);
    for (int i = 0; i < 200000; ++i) {
        std::string text(length(random), '\0');
        for (char& c : text)
            c = static_cast<char>(bytes[pick(random)]);
        ASSERT_EQ(IsValidUtf8(text), DecodesWhole(text)) << testing::PrintToString(text);
    }
    // Runs of two-byte letters, each byte in turn made wrong, at every offset of a word.
    for (std::size_t prefix = 0; prefix < 8; ++prefix) {
        std::string text = std::string(prefix, 'a') + "\xD0\x9F\xD0\xB0\xD0\xB2\xD0\xB5\xD0\xBB";
        EXPECT_TRUE(IsValidUtf8(text));
        for (std::size_t at = prefix; at < text.size(); ++at)
            for (const char wrong : {'\x41', '\x80', '\xC0', '\xC1', '\xE0', '\xFF'}) {
                std::string broken = text;
                broken[at] = wrong;
                EXPECT_EQ(IsValidUtf8(broken), DecodesWhole(broken))
                    << testing::PrintToString(broken);
            }
    }
}

TEST(ByteScanTest, HoldsAnyFindsEachByteWhereverItStands) {
    const auto reference = [](std::string_view text, bool controls, std::string_view set) {
        for (const char c : text)
            if ((controls && static_cast<unsigned char>(c) < 0x20) ||
                set.find(c) != std::string_view::npos)
                return true;
        return false;
    };
    for (std::size_t size = 0; size <= 20; ++size) {
        const std::string plain(size, 'x');
        EXPECT_FALSE((HoldsAny<false, ',', '"', '\r', '\n'>(plain)));
        EXPECT_FALSE((HoldsAny<true, '"', '\\'>(plain)));
        for (std::size_t at = 0; at < size; ++at)
            // Each wanted byte, and the bytes beside them and their high-bit twins, which are not.
            for (const char c : std::string("\",\r\n\\;\x01\x1f !#+-:<[]\x7f\x80\x82\x8d\x9f\xa2"
                                            "\xac\xdc\xff\0",
                                            27)) {
                std::string text = plain;
                text[at] = c;
                EXPECT_EQ((HoldsAny<false, ',', '"', '\r', '\n'>(text)),
                          reference(text, false, ",\"\r\n"))
                    << testing::PrintToString(text);
                EXPECT_EQ((HoldsAny<true, '"', '\\'>(text)), reference(text, true, "\"\\"))
                    << testing::PrintToString(text);
            }
    }
}

// Names around the longest line that is not folded, in one- and two-byte letters, with and
// without a byte to escape.
std::vector<std::string> NamesAtTheFold() {
    std::vector<std::string> names;
    for (std::size_t size = 60; size <= 80; ++size) {
        names.push_back(std::string(size, 'a'));
        names.push_back(std::string(size - 1, 'a') + ",");
        std::string cyrillic;
        while (cyrillic.size() + 2 <= size)
            cyrillic += "\xD0\xB6";
        names.push_back(cyrillic.size() < size ? "b" + cyrillic : cyrillic);
        names.push_back("\\" + cyrillic);
    }
    return names;
}

TEST(ExportWritersTest, ACardIsItsEscapedLinesFolded) {
    for (const std::string& name : NamesAtTheFold()) {
        std::string expected = "BEGIN:VCARD\r\nVERSION:3.0\r\n";
        AppendFolded(expected, "FN:" + EscapeText(name));
        AppendFolded(expected, "N:;" + EscapeText(name) + ";;;");
        AppendFolded(expected, "BDAY:1990-03-01");
        expected += "END:VCARD\r\n";
        EXPECT_EQ(WriteVCards({{name, 1990y / March / 1}}), expected) << name;
    }
}

TEST(ExportWritersTest, AnEventIsItsEscapedLinesFolded) {
    for (const std::string& name : NamesAtTheFold()) {
        std::string expected = std::string(ICalendarHead) + "BEGIN:VEVENT\r\n";
        AppendFolded(expected, "UID:" + PersonUid(name, 1990y / March / 1));
        expected += "DTSTAMP:20260101T000000Z\r\nDTSTART;VALUE=DATE:19900301\r\n"
                    "RRULE:FREQ=YEARLY\r\n";
        AppendFolded(expected, "SUMMARY:" + EscapeText(name));
        expected += "TRANSP:TRANSPARENT\r\nEND:VEVENT\r\n" + std::string(ICalendarTail);
        EXPECT_EQ(WriteICalendar({{name, 1990y / March / 1}}, "20260101T000000Z"), expected)
            << name;
    }
}

// The writer writes whatever name it is given (a calendar read may hold bytes that are not
// UTF-8); only the export's own check leaves such a name out, and says so.
TEST(ExportWritersTest, AnEventIsWrittenForANameThatIsNotUtf8) {
    std::string event;
    AppendICalendarEvent(event, "Dora \xff\x11", 1990y / March / 1, 1, "20260101T000000Z");
    EXPECT_NE(event.find("SUMMARY:Dora \xff\x11\r\n"), std::string::npos) << event;
    std::string skipped;
    EXPECT_FALSE(
        AppendICalendarEventIfUtf8(skipped, "Dora \xff", 1990y / March / 1, 1, "20260101T000000Z"));
    EXPECT_TRUE(skipped.empty());
}

} // namespace
} // namespace keldora::test
