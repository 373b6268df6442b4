// JSON written for odd names: every line of list --json, check --json and export --format json
// is what the JSON library writes for the same values, byte for byte, whatever the bytes of a
// name or a date text (controls, quotes, backslashes, cut or overlong UTF-8, surrogates, text
// past U+10FFFF), in lists long enough to be written in pieces.
#include "CliCase.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

namespace keldora::test {
namespace {

const std::vector<std::string> OddTexts{
    "Anna",
    "\"quoted\"",
    "back\\slash",
    "tab\there",
    "\x01\x1f"
    "controls",
    "del\x7f",
    "\xff\xfe",
    "\xc0\xaf",
    "\xed\xa0\x80",
    "\xe2\x80\xae rtl",
    "\xf0\x9f\x98\x80",
    "\xe6\x9d\x8e",
    "e\xcc\x81",
    "\xf4\x90\x80\x80",
    "cut \xe2\x82",
    "\xe2\x82 cut",
    "/slash",
    "Zo\xc3\xab",
    "\xd0\x91\xd0\xbe\xd1\x80\xd0\xb8\xd1\x81",
    // Looked at eight bytes at a time: a character across two words, a lead byte that ends one
    // word with no continuation after it, an overlong lead, escapes in the second word.
    "1234567\xc3\xab",
    "1234567\xc3x",
    "\xc1\xbf",
    "12345678\"9",
    "1234567\x1f",
    "",
};

std::string Dumped(const std::string& text) {
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool IsUtf8(const std::string& text) {
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::ignore) ==
           Dumped(text);
}

// The line again as the library writes what it reads from it: the same only when every field
// is written as the library would write it.
std::string Rewritten(const std::string& line) {
    return nlohmann::ordered_json::parse(line).dump(-1, ' ', false,
                                                    nlohmann::json::error_handler_t::replace);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class CliJsonTest : public testing::Test {
protected:
    // Every odd text as a name and as a date text, many times over: the output comes in pieces.
    CliJsonTest() {
        std::string names;
        std::string dates;
        for (std::size_t i = 0; i < Count; ++i) {
            names += Name(i) + "\r\n";
            dates += (i % 2 ? OddTexts[i % OddTexts.size()] : std::string("03/01/1990")) + "\r\n";
        }
        folder_.Put("name.txt", names);
        folder_.Put("date.txt", dates);
    }

    static std::string Name(std::size_t i) { return OddTexts[(i / 2) % OddTexts.size()]; }
    static std::string DateText(std::size_t i) {
        return i % 2 ? OddTexts[i % OddTexts.size()] : "03/01/1990";
    }

    static constexpr std::size_t Count = 12'000;
    TempFolder folder_;
};

TEST_F(CliJsonTest, ListWritesEveryOddNameAsTheLibraryWould) {
    const CliResult result = RunCli(folder_.Path(), {"list", "--json"}, {.locale = "C.UTF-8"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const std::vector<std::string> lines = Lines(result.out);
    ASSERT_EQ(lines.size(), Count);
    for (std::size_t i = 0; i < Count; ++i) {
        ASSERT_EQ(lines[i], Rewritten(lines[i])) << i;
        const nlohmann::json parsed = nlohmann::json::parse(lines[i]);
        ASSERT_EQ(parsed["position"], i);
        // What is UTF-8 already comes out as it is; any other byte as U+FFFD.
        if (IsUtf8(Name(i))) {
            ASSERT_EQ(parsed["name"], Name(i)) << i;
        }
        if (IsUtf8(DateText(i))) {
            ASSERT_EQ(parsed["date_text"], DateText(i)) << i;
        }
    }
}

TEST_F(CliJsonTest, CheckAndExportWriteTheLinesTheLibraryWould) {
    const CliResult check = RunCli(folder_.Path(), {"check", "--json"}, {.locale = "C.UTF-8"});
    EXPECT_EQ(check.exitStatus, 1);
    const std::vector<std::string> problems = Lines(check.out);
    ASSERT_GT(problems.size(), Count / 2);
    for (const std::string& line : problems)
        ASSERT_EQ(line, Rewritten(line));

    const CliResult exported =
        RunCli(folder_.Path(), {"export", "--format", "json"}, {.locale = "C.UTF-8"});
    EXPECT_EQ(exported.exitStatus, 1); // the names that are no UTF-8 are left out
    const std::vector<std::string> items = Lines(exported.out);
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(items.front(), "[");
    EXPECT_EQ(items.back(), "]");
    for (std::size_t i = 1; i + 1 < items.size(); ++i) {
        std::string item = items[i];
        if (i + 2 < items.size()) {
            ASSERT_EQ(item.back(), ',') << i;
            item.pop_back();
        }
        ASSERT_EQ(item, Rewritten(item)) << i;
    }
    // The whole array reads, and holds each name that is UTF-8, in list order.
    const nlohmann::json array = nlohmann::json::parse(exported.out);
    std::size_t next = 0;
    for (std::size_t i = 0; i < Count; ++i) {
        const std::string name = Name(i);
        if (!IsUtf8(name))
            continue; // not exported
        ASSERT_LT(next, array.size());
        ASSERT_EQ(array[next++]["name"], name) << i;
    }
    EXPECT_EQ(next, array.size());
}

} // namespace
} // namespace keldora::test
