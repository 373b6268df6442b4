#include "EntryList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace keldora {
namespace {

using namespace std::string_literals;

static_assert(std::random_access_iterator<EntryList::const_iterator>);

TEST(EntryList, KeepsAnyBytesOfEachEntry) {
    const std::vector<std::string> entries{"a",  "",   "with\r\nline end",      "nul\0inside"s,
                                           "\r", "\n", std::string(100000, 'x')};
    EntryList list;
    for (const std::string& entry : entries)
        list.push_back(entry);
    ASSERT_EQ(list.size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(list[i], entries[i]) << i;
    EXPECT_TRUE(std::equal(list.begin(), list.end(), entries.begin(), entries.end()));
    EXPECT_EQ(list.back(), entries.back());
    EXPECT_EQ(list, EntryList(entries));
    EXPECT_THROW(list.at(entries.size()), std::out_of_range);
}

TEST(EntryList, EqualOnlyWithTheSameEntries) {
    // The same text, every entry followed by CR LF, from other entries.
    EXPECT_NE((EntryList{"a\r\nb"}), (EntryList{"a", "b"}));
    EXPECT_NE((EntryList{""}), EntryList{});
    EXPECT_EQ((EntryList{"a", ""}), (EntryList{"a", ""}));
}

TEST(EntryList, ShrinksAndGrowsAgain) {
    EntryList list{"one", "two"};
    list.pop_back();
    EXPECT_EQ(list, EntryList{"one"});
    list.push_back("three");
    EXPECT_EQ(list, (EntryList{"one", "three"}));
    EXPECT_EQ(list.Text(), "one\r\nthree\r\n");
    list.push_back(list[0]); // an entry of the list itself
    EXPECT_EQ(list, (EntryList{"one", "three", "one"}));
    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.Text(), "");
}

TEST(EntryList, ErasesAndReplacesInPlace) {
    EntryList list{"first", "", "third", "last"};
    list.replace(1, "second, longer than before");
    list.replace(2, "3");
    EXPECT_EQ(list, (EntryList{"first", "second, longer than before", "3", "last"}));
    list.replace(0, list[3]); // an entry of the list itself
    list.erase(1);
    EXPECT_EQ(list, (EntryList{"last", "3", "last"}));
    EXPECT_EQ(list.Text(), "last\r\n3\r\nlast\r\n");
    list.erase(2);
    list.erase(0);
    EXPECT_EQ(list, EntryList{"3"});
    list.erase(0);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.Text(), "");
    list.push_back("again");
    EXPECT_EQ(list, EntryList{"again"});
}

TEST(EntryList, IteratesAtRandom) {
    const EntryList list{"a", "b", "c", "d"};
    auto it = list.begin() + 2;
    EXPECT_EQ(*it, "c");
    EXPECT_EQ(it[-1], "b");
    EXPECT_EQ(list.end() - it, 2);
    EXPECT_EQ(*--it, "b");
    EXPECT_EQ(std::find(list.begin(), list.end(), "d") - list.begin(), 3);
}

TEST(EntryList, PrintsItsEntriesQuoted) {
    std::ostringstream out;
    PrintTo(EntryList{"a", "", "q\"\r\n\xff"}, &out);
    EXPECT_EQ(out.str(), R"({ "a", "", "q\"\x0D\x0A\xFF" })");
}

} // namespace
} // namespace keldora
