/*
 * Checks a list of byte strings that can also be told as one text, and the growing buffer template
 * used with it. The tests that change a list carry the same object through several steps and
 * compare it with one built afresh, so damage left by one step shows in a later comparison. Text
 * and equality are checked separately, since different entries can give the same text.
 */
#include "EntryList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace keldora {
namespace {

using namespace std::string_literals;

static_assert(std::random_access_iterator<EntryList::const_iterator>);

TEST(EntryList, KeepsAnyBytesOfEachEntry) {
    // The s suffix takes the literal's full length; without it the entry would end at its NUL, as
    // "nul".
    const std::vector<std::string> entries{"a",  "",   "with\r\nline end",      "nul\0inside"s,
                                           "\r", "\n", std::string(100000, 'x')};
    EntryList list;
    for (const std::string& entry : entries)
        list.push_back(entry);
    ASSERT_EQ(list.size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(list[i], entries[i]) << i;
    // With both ends given, std::equal compares the lengths too.
    EXPECT_TRUE(std::equal(list.begin(), list.end(), entries.begin(), entries.end()));
    EXPECT_EQ(list.back(), entries.back());
    EXPECT_EQ(list, EntryList(entries));
}

TEST(EntryList, EqualOnlyWithTheSameEntries) {
    // The same text, every entry followed by CR LF, from other entries.
    EXPECT_NE((EntryList{"a\r\nb"}), (EntryList{"a", "b"}));
    EXPECT_NE((EntryList{""}), EntryList{});
    EXPECT_EQ((EntryList{"a", ""}), (EntryList{"a", ""}));
}

TEST(EntryList, TextEndsEveryEntryWithCrLf) {
    EXPECT_EQ((EntryList{"a", "", "b"}).Text(), "a\r\n\r\nb\r\n");
    EXPECT_EQ(EntryList{}.Text(), "");
    EXPECT_EQ(EntryList{""}.Text(), "\r\n");
}

TEST(EntryList, ShrinksAndGrowsAgain) {
    EntryList list{"one", "two"};
    list.pop_back();
    EXPECT_EQ(list, EntryList{"one"});
    list.push_back("three");
    EXPECT_EQ(list, (EntryList{"one", "three"}));
    EXPECT_EQ(list.Text(), "one\r\nthree\r\n");
    // The argument may refer to the list's own bytes, so growth must not lose them before they are
    // copied.
    list.push_back(list[0]); // an entry of the list itself
    EXPECT_EQ(list, (EntryList{"one", "three", "one"}));
    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.Text(), "");
}

TEST(EntryList, ErasesAndReplacesInPlace) {
    EntryList list{"first", "", "third", "last"};
    // Entry 1 grows from 0 to 26 bytes, then entry 2 shrinks from 5 to 1: "last" must come through
    // both shifts.
    list.replace(1, "second, longer than before");
    list.replace(2, "3");
    EXPECT_EQ(list, (EntryList{"first", "second, longer than before", "3", "last"}));
    // The source stands behind the entry it replaces, which shrinks from 5 bytes to 4.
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

TEST(EntryList, ABufferKeepsItsItemsAsItGrowsIntoHugePagesAndBack) {
    // Small buffers in plain memory, from 4 KiB on in huge pages: growing across the bound moves
    // the items from one kind of memory to the other, and each is given back as it was taken.
    ListBuffer<std::uint32_t, 4096> buffer;
    std::vector<std::uint32_t> expected;
    for (std::uint32_t item = 0; item < 10'000; ++item) {
        buffer.push_back(item * 7);
        expected.push_back(item * 7);
    }
    // Must stop the test on a mismatch: the comparison below reads expected.size() items from
    // data() with no end of its own.
    ASSERT_EQ(buffer.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), buffer.data()));
    ListBuffer<std::uint32_t, 4096> small(expected.data(), 10);
    // Assigns 10 items (40 bytes) over 10,000 (40,000 bytes), back below the bound.
    buffer = small;
    EXPECT_EQ(buffer.size(), 10u);
    // The last item kept is 9 * 7 = 63.
    EXPECT_EQ(buffer[9], 63u);
}

} // namespace
} // namespace keldora
