#include "CaseCompare.h"
#include "NameIndex.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace keldora {
namespace {

struct CaseCase {
    const char* locale;
    const char* a;
    const char* b;
    bool equal;
};

class EqualIgnoringCaseTest : public ::testing::TestWithParam<CaseCase> {};

TEST_P(EqualIgnoringCaseTest, ComparesWholeTextsByTheLocale) {
    const auto& c = GetParam();
    const test::LocaleScope scope(c.locale);
    EXPECT_EQ(EqualIgnoringCase(c.a, c.b), c.equal) << c.locale << ": " << c.a << " / " << c.b;
    EXPECT_EQ(EqualIgnoringCase(c.b, c.a), c.equal) << "not symmetric";
    // A search reads the wanted text once, and must find by the same rules.
    const EntryList texts{"\xff\xc3", c.a, c.b};
    EXPECT_EQ(FindIgnoringCase(texts, c.b), c.equal ? 1 : 2) << c.locale << ": " << c.b;
    FoldedIndex index;
    EXPECT_EQ(index.Find(texts, c.b), c.equal ? 1 : 2) << "by the index: " << c.b;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, EqualIgnoringCaseTest,
    ::testing::Values(CaseCase{"C", "Anna", "aNNA", true}, CaseCase{"C", "Anna", "Ann", false},
                      CaseCase{"C", "Anna", "Anna ", false}, CaseCase{"C", "", "", true},
                      CaseCase{"C", "", "a", false},
                      // The C locale knows no letters beyond ASCII: the bytes must match.
                      CaseCase{"C", "\xc3\x89va", "\xc3\x89VA", true},
                      CaseCase{"C", "\xc3\x89va", "\xc3\xa9va", false},
                      CaseCase{"ru_RU.UTF-8", "\xd0\x90\xd0\xbd\xd0\xbd\xd0\xb0",
                               "\xd0\xb0\xd0\x9d\xd0\x9d\xd0\x90", true}, // Анна / аННА
                      CaseCase{"de_DE.UTF-8", "\xc3\x89va", "\xc3\xa9VA", true},
                      // Bytes that do not decode compare as bytes, also next to letters that do.
                      CaseCase{"de_DE.UTF-8",
                               "\xff"
                               "Anna",
                               "\xff"
                               "anna",
                               true},
                      CaseCase{"de_DE.UTF-8", "\xff", "\xfe", false},
                      CaseCase{"de_DE.UTF-8", "\xc3", "\xc3\xa9", false},
                      // Turkish dotted and dotless i: the locale's own case rules, not ASCII's.
                      CaseCase{"tr_TR.UTF-8", "I", "\xc4\xb1", true},
                      CaseCase{"tr_TR.UTF-8", "I", "i", false},
                      CaseCase{"de_DE.UTF-8", "I", "i", true}));

// The index must answer as the whole search does while its list grows past each resize of its
// table, with equal names (the first counts) and bytes that do not decode.
TEST(FoldedIndexTest, FindsWhatTheWholeSearchFindsAsTheListGrows) {
    const test::LocaleScope scope("ru_RU.UTF-8");
    const std::vector<std::string> wanted{"\xd0\x90\xd0\x9d\xd0\x9d\xd0\x90", // АННА
                                          "name 17",
                                          "NAME 2999",
                                          "Name 3000",
                                          "",
                                          "\xff",
                                          "nobody"};
    EntryList list;
    FoldedIndex index;
    for (int i = 0; i < 3000; ++i) {
        if (i % 700 == 3)
            list.push_back(i % 2 ? "\xd0\xb0\xd0\xbd\xd0\xbd\xd0\xb0"
                                 : "\xd0\x90\xd0\xbd\xd0\xbd\xd0\xb0");
        else if (i == 1500)
            list.push_back("\xff");
        else
            list.push_back((i % 3 ? "Name " : "NAME ") + std::to_string(i));
        if (i % 97 != 0 && i != 2999)
            continue;
        for (const std::string& text : wanted) {
            ASSERT_EQ(index.Find(list, text), FindIgnoringCase(list, text))
                << list.size() << " entries, looking for " << text;
        }
    }
    EXPECT_EQ(index.Find(list, "name 17"), 17);
    EXPECT_EQ(index.Find(list, "\xd0\xb0\xd0\xbd\xd0\xbd\xd0\xb0"), 3);

    // A list replaced by another of the same length is another list once the index is cleared.
    list = EntryList(std::vector<std::string>(3000, "Vera"));
    index.Clear();
    EXPECT_EQ(index.Find(list, "name 17"), -1);
    EXPECT_EQ(index.Find(list, "VERA"), 0);
    // One that shrank is noticed without.
    list = EntryList{"Gleb", "Vera"};
    EXPECT_EQ(index.Find(list, "vera"), 1);
}

// A long list is indexed in pieces on several threads, also when it grows by many entries at once
// past a table already filled: each text must keep the first position of its folded text.
TEST(FoldedIndexTest, FindsTheFirstOfEqualNamesInALongList) {
    const test::LocaleScope scope("ru_RU.UTF-8");
    const std::string anna = "\xd0\x90\xd0\xbd\xd0\xbd\xd0\xb0"; // Анна
    EntryList list;
    const auto nameAt = [&](std::size_t i) {
        if (i % 50000 == 49999)
            return ((i / 50000) % 2 ? "\xd0\xb0\xd0\xbd\xd0\xbd\xd0\xb0 " : anna + " ") +
                   std::to_string(i / 100000); // equal names far apart, in other cases
        return (i % 2 ? "Name " : "NAME ") + std::to_string(i % 150000);
    };
    for (std::size_t i = 0; i < 1000; ++i)
        list.push_back(nameAt(i));
    FoldedIndex index;
    EXPECT_EQ(index.Find(list, "name 999"), 999);
    for (std::size_t i = 1000; i < 300000; ++i)
        list.push_back(nameAt(i));
    const std::vector<std::string> wanted{"name 17",
                                          "NAME 149999",
                                          "name 200017",
                                          "\xd0\x90\xd0\x9d\xd0\x9d\xd0\x90 0",
                                          "\xd0\xb0\xd0\xbd\xd0\xbd\xd0\xb0 2",
                                          "Name 150000",
                                          "\xff"};
    for (const std::string& text : wanted)
        EXPECT_EQ(index.Find(list, text), FindIgnoringCase(list, text)) << text;
    EXPECT_EQ(index.Find(list, "nAME 17"), 17);      // not 150017, its later equal
    EXPECT_EQ(index.Find(list, anna + " 0"), 49999); // not 99999
    EXPECT_EQ(index.Find(list, "\xd0\xb0\xd0\xbd\xd0\xbd\xd0\xb0 2"), 249999);

    // Built at once, from nothing, the same.
    FoldedIndex fresh;
    fresh.Update(list);
    for (const std::string& text : wanted)
        EXPECT_EQ(fresh.Find(list, text), FindIgnoringCase(list, text)) << text;
}

} // namespace
} // namespace keldora
