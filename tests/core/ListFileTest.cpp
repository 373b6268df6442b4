#include "ListFile.h"
#include "ListFiles.h"

#include "Errors.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace keldora {
namespace {

namespace fs = std::filesystem;
using test::FolderListing;
using test::ReadBytes;
using test::WriteBytes;

struct SplitCase {
    std::string bytes;
    EntryList entries;
};

class SplitEntriesTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitEntriesTest, EndsEntriesAtEachLineEnd) {
    EntryList list;
    SplitEntriesInto(GetParam().bytes, list);
    EXPECT_EQ(list, GetParam().entries);
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Bytes, SplitEntriesTest,
    ::testing::Values(SplitCase{"a\r\n\r\nb\r\n", {"a", "", "b"}}, SplitCase{"a\nb", {"a", "b"}},
                      SplitCase{"a\r\rb", {"a", "", "b"}}, SplitCase{"a\n\rb", {"a", "", "b"}},
                      SplitCase{"a\r\nb\r\n", {"a", "b"}}, SplitCase{"a\r", {"a"}},
                      SplitCase{"\r\n", {""}}, SplitCase{"\n\n", {"", ""}},
                      SplitCase{"a\0b\r\n"s, {"a"}}, SplitCase{"\0a\r\n"s, {}}, SplitCase{"", {}},
                      SplitCase{"  a  \r\n", {"  a  "}},
                      SplitCase{"\xff\xfe\r\n\xc3\xa9", {"\xff\xfe", "\xc3\xa9"}}));

// Lines are scanned many bytes at a time: each kind of byte at each place of a line longer than
// what is scanned at once, split from bytes and loaded from a file, read and mapped.
TEST(SplitEntries, FindsLineEndsAtEveryPlaceOfALongLine) {
    test::TempFolder folder;
    constexpr std::size_t Length = 130;
    for (std::size_t at = 0; at < Length; ++at) {
        const std::string before(at, 'a'), after(Length - 1 - at, 'b');
        const std::vector<std::pair<char, EntryList>> cases{
            {'\r', {before, after}},
            {'\n', {before, after}},
            {'\0', at == 0 ? EntryList{} : EntryList{before}},
            {'\t', {before + '\t' + after}},
            {'\x0e', {before + '\x0e' + after}},
            {'\x80', {before + '\x80' + after}}};
        for (const auto& [byte, entries] : cases) {
            const std::string bytes = before + byte + after + "\r\nlast";
            EntryList expected = entries;
            if (byte != '\0')
                expected.push_back("last");
            EntryList split;
            SplitEntriesInto(bytes, split);
            EXPECT_EQ(split, expected) << "byte " << int(byte) << " at " << at;
            WriteBytes("name.txt", bytes);
            for (const ListFileAccess access : {ListFileAccess::Read, ListFileAccess::Map}) {
                EntryList read;
                ReadListFile("name.txt", read, access);
                EXPECT_EQ(read, expected) << "byte " << int(byte) << " at " << at;
            }
        }
    }
}

// The line ends of bytes that changed since they were counted: never more than counted are
// written, and how many were is told, whether the scan takes 64 bytes at a time or fewer.
TEST(WriteLineEnds, WritesNoMoreThanCountedAndTellsHowMany) {
    std::string bytes;
    for (int i = 0; i < 40; ++i)
        bytes += "ab\n";
    for (const std::size_t size : {bytes.size(), std::size_t{7}}) {
        const std::size_t feeds = static_cast<std::size_t>(
            std::count(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size), '\n'));
        for (const std::size_t count : {std::size_t{0}, std::size_t{1}, feeds - 1, feeds}) {
            std::vector<ListLineEnd> ends(count); // AddressSanitizer tells a write past it
            EXPECT_EQ(WriteLineEnds(bytes.data(), size, 100, count, ends.data()), count);
            if (count > 0) {
                EXPECT_EQ(ends[0], 103u);
            }
        }
        std::vector<ListLineEnd> ends(feeds + 5);
        EXPECT_EQ(WriteLineEnds(bytes.data(), size, 0, feeds + 5, ends.data()), feeds);
    }
}

// Line feeds counted whatever their density, over short chunks and long ones (a place of the
// 64-byte scan counts four of them a turn, and must be summed before it could pass 255).
TEST(ScanLines, CountsEveryLineFeedAndTellsWhetherAllEndInCrLf) {
    for (const std::string_view unit : {"\n", "\r\n", "abc\r\n", "\r\n\n"}) {
        for (const std::size_t size : {0u, 1u, 63u, 64u, 65u, 4032u, 4096u, 16397u, 70000u}) {
            std::string bytes;
            while (bytes.size() < size)
                bytes += unit;
            bytes.resize(size);
            std::uint64_t lineFeeds = 0;
            bool regular = true, nul = false;
            ScanLines(bytes.data(), bytes.size(), lineFeeds, regular, nul);
            EXPECT_EQ(lineFeeds,
                      static_cast<std::uint64_t>(std::count(bytes.begin(), bytes.end(), '\n')))
                << unit.size() << " " << size;
            // A first LF and a last CR are left to the chunks beside.
            bool crLf = true;
            for (std::size_t i = 1; i < bytes.size(); ++i)
                crLf = crLf && (bytes[i] != '\n' || bytes[i - 1] == '\r') &&
                       (bytes[i - 1] != '\r' || bytes[i] == '\n');
            EXPECT_EQ(regular, crLf) << unit.size() << " " << size;
            EXPECT_FALSE(nul);
        }
    }
}

// A change anywhere changes the digest; the same bytes given in pieces, split at any place, give
// the same digest as given whole.
TEST(DigestOf, TellsEveryChangedByteAndIgnoresHowTheBytesArePieced) {
    std::string bytes;
    for (int i = 0; i < 100; ++i)
        bytes += static_cast<char>('a' + i % 26);
    const FileDigest whole = DigestOf(bytes);
    EXPECT_EQ(whole.size, bytes.size());
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        std::string changed = bytes;
        changed[at] = '#';
        EXPECT_NE(DigestOf(changed), whole) << "byte " << at;
        EXPECT_NE(DigestOf(std::string_view(bytes).substr(0, at)), whole) << "cut at " << at;
        for (const std::size_t second : {at, (at + 33) % bytes.size()}) {
            const std::size_t first = std::min(at, second), last = std::max(at, second);
            const std::string_view view(bytes);
            EXPECT_EQ(DigestOfPieces({view.substr(0, first), view.substr(first, last - first),
                                      view.substr(last)}),
                      whole)
                << "pieces at " << first << " and " << last;
        }
    }
    EXPECT_NE(DigestOf(""), DigestOf(std::string(1, '\0')));
    EXPECT_EQ(DigestOf("").size, 0u);
}

// A long file is digested in chunks, by several threads: every split of it into pieces gives the
// digest of the whole, and a byte changed in any chunk, or the order of two chunks, changes it.
TEST(DigestOf, IsTheSameForALongFileHoweverItIsPiecedAndTellsEachChunk) {
    constexpr std::size_t Chunk = FileChunks::ChunkSize;
    std::string bytes;
    for (std::size_t i = 0; bytes.size() < 40 * Chunk + 1234; ++i)
        bytes += "name " + std::to_string(i * 7919 % 100003) + "\r\n";
    const FileDigest whole = DigestOf(bytes);
    const std::string_view view(bytes);
    std::vector<std::string_view> small;
    for (std::size_t at = 0; at < bytes.size(); at += 1000)
        small.push_back(view.substr(at, 1000));
    EXPECT_EQ(DigestOfPieces(small), whole);
    for (const std::size_t cut : {std::size_t{0}, std::size_t{3}, Chunk - 1, Chunk, 7 * Chunk + 5})
        EXPECT_EQ(
            DigestOfPieces({view.substr(0, cut), "", view.substr(cut, 9), view.substr(cut + 9)}),
            whole)
            << "cut at " << cut;
    for (const std::size_t at : {std::size_t{5}, Chunk, 20 * Chunk + 17, bytes.size() - 1}) {
        std::string changed = bytes;
        changed[at] ^= 1;
        EXPECT_NE(DigestOf(changed), whole) << "byte " << at;
    }
    const std::string swapped =
        bytes.substr(Chunk, Chunk) + bytes.substr(0, Chunk) + bytes.substr(2 * Chunk);
    EXPECT_NE(DigestOf(swapped), whole);
}

class ListFileTest : public ::testing::Test {
protected:
    test::TempFolder folder;
};

// A long file is read and scanned in chunks by several threads: a line end split between two
// chunks, a lone CR or LF or a NUL there or in a later chunk, with or without a byte-order mark
// (which moves the chunks against the list's bytes), loads as the same bytes split one line at
// a time would, with the digest and the first NUL of the whole file.
TEST_F(ListFileTest, ALongFileLoadsAsItsLinesWhereverItsChunksEnd) {
    constexpr std::size_t Chunk = FileChunks::ChunkSize;
    std::string tail;
    for (int i = 0; tail.size() < 5 * Chunk; ++i)
        tail += "Person " + std::to_string(i) + " \xc3\xa9\r\n";
    for (const bool mark : {false, true}) {
        for (const std::size_t boundary : {Chunk, 3 * Chunk}) {
            for (const int shift : {-1, 0, 1}) {
                for (const char* change : {"", "lone CR", "lone LF", "NUL", "later LF"}) {
                    // A first line long enough that its CR stands just before the boundary,
                    // on it, or just past it.
                    const std::string head = mark ? std::string(ByteOrderMark) : "";
                    const std::size_t cr = boundary + static_cast<std::size_t>(shift + 1) - 2;
                    std::string bytes = head + std::string(cr - head.size(), 'x') + "\r\n" + tail;
                    const std::string_view what = change;
                    if (what == "lone CR")
                        bytes[cr + 1] = 'y';
                    else if (what == "lone LF")
                        bytes[cr] = 'y';
                    else if (what == "NUL")
                        bytes[cr] = '\0';
                    else if (what == "later LF")
                        bytes[bytes.size() - Chunk - 2] = 'y';
                    SCOPED_TRACE(::testing::Message()
                                 << (mark ? "marked, " : "") << "boundary " << boundary
                                 << ", shift " << shift << ", " << (what.empty() ? "CR LF" : what));
                    WriteBytes("name.txt", bytes);
                    EntryList expected;
                    SplitEntriesInto(std::string_view(bytes).substr(head.size()), expected);
                    const std::size_t nul = bytes.find('\0');
                    for (const ListFileAccess access :
                         {ListFileAccess::Read, ListFileAccess::Map}) {
                        EntryList read;
                        ListFileState state;
                        ReadListFile("name.txt", read, state, access);
                        EXPECT_EQ(read.size(), expected.size());
                        EXPECT_EQ(read, expected);
                        EXPECT_EQ(state.byteOrderMark, mark);
                        EXPECT_EQ(state.lastSeen, DigestOf(bytes));
                        EXPECT_EQ(state.nulOffset, nul == bytes.npos
                                                       ? std::nullopt
                                                       : std::optional<std::size_t>(nul));
                    }
                    const std::optional<ListFileSummary> summary = SummarizeListFile("name.txt");
                    ASSERT_TRUE(summary);
                    EXPECT_EQ(summary->digest, DigestOf(bytes));
                    EXPECT_EQ(summary->nulOffset,
                              nul == bytes.npos ? std::nullopt : std::optional<std::size_t>(nul));
                }
            }
        }
    }
    EXPECT_FALSE(SummarizeListFile("absent.txt"));
    EXPECT_FALSE(ReadListFileBytes("absent.txt"));
}

// A file whose lines are all as long (dates in one format) loads as a list that keeps no line ends:
// it must read, and change, as the same bytes split one line at a time do, and a file that only
// looks so (as many bytes as equal lines would take, a lone line end) must load as any other.
TEST_F(ListFileTest, AFileOfEqualLinesLoadsAndChangesAsItsLines) {
    constexpr std::size_t Chunk = FileChunks::ChunkSize;
    std::string dates;
    for (int i = 0; dates.size() < 3 * Chunk; ++i)
        dates += "0" + std::to_string(1 + i % 9) + "/1" + std::to_string(i % 10) + "/19" +
                 std::to_string(10 + i % 90) + "\r\n";
    const std::size_t middle = dates.size() / 2 / 12 * 12;
    std::string shifted = dates; // one line a byte shorter, the next a byte longer
    shifted.erase(middle + 3, 1);
    shifted.insert(middle + 12, "1");
    std::string loneLineFeed = dates;
    loneLineFeed[middle + 10] = 'x';
    std::string unended = dates;
    unended.resize(unended.size() - 2);
    const std::vector<std::pair<const char*, std::string>> files{
        {"equal", dates},
        {"marked", std::string(ByteOrderMark) + dates},
        {"one line", "12/31/1999\r\n"},
        {"empty lines", "\r\n\r\n\r\n"},
        {"shifted", shifted},
        {"lone LF", loneLineFeed},
        {"no last CR LF", unended},
    };
    for (const auto& [what, bytes] : files) {
        SCOPED_TRACE(what);
        WriteBytes("date.txt", bytes);
        for (const ListFileAccess access : {ListFileAccess::Read, ListFileAccess::Map}) {
            EntryList expected;
            SplitEntriesInto(
                std::string_view(bytes).substr(bytes.starts_with(ByteOrderMark) ? 3 : 0), expected);
            EntryList read;
            ReadListFile("date.txt", read, access);
            ASSERT_EQ(read.size(), expected.size());
            ASSERT_EQ(read, expected);
            for (std::size_t position = 0; position < read.size(); ++position)
                ASSERT_EQ(read[position], expected[position]) << position;
            // Each change to both, which keeps the pattern or breaks it.
            const std::size_t last = read.size() - 1;
            const std::string same(expected[last].size(), '9');
            for (EntryList* list : {&read, &expected}) {
                list->replace(0, same);
                list->push_back(same);
                list->erase(last / 2);
                list->pop_back();
            }
            EXPECT_EQ(read, expected);
            for (EntryList* list : {&read, &expected}) {
                list->push_back("a longer entry than the rest");
                list->push_back("1/2/2003");
                list->replace(0, "z");
                list->erase(0);
            }
            EXPECT_EQ(read, expected);
            EXPECT_EQ(read.Text(), expected.Text());
            EXPECT_EQ(read.back(), "1/2/2003");
        }
    }
}

// A mapped list is the file's bytes in place until it changes: then it changes this process's
// copy only, and the file keeps every byte. A file of 2 MiB or more is mapped from a huge page's
// bound, with the room after it as for any other.
TEST_F(ListFileTest, AMappedListChangesWithoutChangingItsFile) {
    for (const int people : {20000, 200000}) {
        SCOPED_TRACE(people);
        const auto count = static_cast<std::size_t>(people);
        std::string bytes(ByteOrderMark);
        for (int i = 0; i < people; ++i)
            bytes += "Person " + std::to_string(i) + "\r\n";
        WriteBytes("name.txt", bytes);
        const auto loaded = [] {
            EntryList list;
            ReadListFile("name.txt", list, ListFileAccess::Map);
            return list;
        };
        EntryList erased = loaded();
        erased.erase(0);
        EXPECT_EQ(erased[0], "Person 1");
        EntryList replaced = loaded();
        replaced.replace(5, "Renamed");
        replaced.replace(6, "A much longer name than the one it replaces");
        EXPECT_EQ(replaced[5], "Renamed");
        EXPECT_EQ(replaced[7], "Person 7");
        EntryList appended = loaded();
        appended.push_back("Last");
        appended.push_back(appended[3]);
        EXPECT_EQ(appended.size(), count + 2);
        EXPECT_EQ(appended.back(), "Person 3");
        EXPECT_EQ(appended[count - 1], "Person " + std::to_string(people - 1));
        // Past the room that follows the mapped bytes: moved into memory of the list's own.
        for (int i = 0; i < 10000; ++i)
            appended.push_back("Appended person " + std::to_string(i));
        EXPECT_EQ(appended[count - 1], "Person " + std::to_string(people - 1));
        EXPECT_EQ(appended[count + 2], "Appended person 0");
        EXPECT_EQ(appended.back(), "Appended person 9999");
        EXPECT_EQ(ReadBytes("name.txt"), bytes);
        // More lists alive than mappings are told apart: the rest are read.
        std::vector<EntryList> many;
        for (int i = 0; i < 12; ++i)
            many.push_back(loaded());
        EntryList read;
        ReadListFile("name.txt", read);
        for (const EntryList& list : many)
            EXPECT_EQ(list, read);
    }
}

// A list holds less than 4 GiB: a longer file (here one with holes, which takes no disk) is refused
// by its size before a byte of it is read, however it would be read.
TEST_F(ListFileTest, AFileLongerThanAListHoldsIsTooBig) {
    WriteBytes("name.txt", "");
    ASSERT_EQ(::truncate("name.txt", static_cast<off_t>(MaxListBytes) + 1), 0);
    for (const ListFileAccess access : {ListFileAccess::Read, ListFileAccess::Map})
        EXPECT_THROW(ReadListFileBytes("name.txt", access), EFileTooBigError);
    EXPECT_THROW(SummarizeListFile("name.txt"), EFileTooBigError);
}

// A file that holds more than its size said when it was opened (one that grew meanwhile, or one
// of /proc, always of size 0) is read to its end.
TEST_F(ListFileTest, AFileLongerThanItsSizeIsReadToItsEnd) {
    const std::string bytes = ReadBytes("/proc/self/comm");
    ASSERT_FALSE(bytes.empty());
    ASSERT_EQ(fs::file_size("/proc/self/comm"), 0u);
    EntryList read;
    ListFileState state;
    ReadListFile("/proc/self/comm", read, state);
    EntryList expected;
    SplitEntriesInto(bytes, expected);
    EXPECT_EQ(read, expected);
    EXPECT_EQ(state.lastSeen, DigestOf(bytes));
    const std::optional<ListFileSummary> summary = SummarizeListFile("/proc/self/comm");
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->digest, DigestOf(bytes));
}

TEST_F(ListFileTest, ReadsBackExactlyWhatItWrote) {
    const EntryList entries{"a", "", "b", "  padded  ", "\xff\x01", std::string(10000, 'x')};
    WriteListFile("name.txt", entries);
    EXPECT_EQ(ReadBytes("name.txt"), entries.Text());
    EntryList read{"held before"};
    ReadListFile("name.txt", read);
    EXPECT_EQ(read, entries);
    EXPECT_EQ(FolderListing("."), "name.txt\n");
    // A first entry that begins with the byte-order mark's bytes is written after a mark, so that
    // the load reads past that one and keeps the entry's own.
    const EntryList marked{"\xEF\xBB\xBF"
                           "a",
                           "b"};
    WriteListFile("name.txt", marked);
    ReadListFile("name.txt", read);
    EXPECT_EQ(read, marked);
}

TEST_F(ListFileTest, WritesLongListsAndLinesLongerThanOneWriteWhole) {
    // Lengths that put line ends at every position of whatever a save gathers before writing,
    // and lines longer than that.
    EntryList entries;
    for (int i = 0; i < 20000; ++i) {
        if (i == 5000)
            entries.push_back(std::string(200000, 'x'));
        entries.push_back(
            std::string(static_cast<std::size_t>(i % 41), static_cast<char>('a' + i % 26)));
    }
    entries.push_back(std::string(70000, 'y'));
    WriteListFile("name.txt", entries);
    EXPECT_EQ(ReadBytes("name.txt"), entries.Text());
}

TEST_F(ListFileTest, AnEmptyListIsAnEmptyFileAndReadsAsNoEntries) {
    WriteListFile("name.txt", {});
    EXPECT_EQ(fs::file_size("name.txt"), 0u);
    EntryList read{"held before"};
    ReadListFile("name.txt", read);
    EXPECT_TRUE(read.empty());
}

TEST_F(ListFileTest, AFileThatCannotBeOpenedLeavesTheListUntouched) {
    EntryList list{"kept"};
    fs::create_directory("date.txt");
    for (const char* name : {"name.txt", "date.txt"}) {
        EXPECT_THAT([&] { ReadListFile(name, list); },
                    test::FailsWith<EFOpenError>(std::string("Cannot open file ") + name));
    }
    EXPECT_EQ(list, EntryList{"kept"});
}

TEST_F(ListFileTest, SavingWritesThroughASymlinkAndKeepsPermissions) {
    fs::create_directory("real");
    WriteBytes("real/list", "old\r\n");
    fs::permissions("real/list",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink("real/list", "name.txt");
    WriteListFile("name.txt", {"new"});
    EXPECT_TRUE(fs::is_symlink("name.txt"));
    EXPECT_EQ(ReadBytes("real/list"), "new\r\n");
    EXPECT_EQ(fs::status("real/list").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(FolderListing("real"), "list\n");
}

TEST_F(ListFileTest, AFolderInTheFilesPlaceCannotBeCreated) {
    fs::create_directory("name.txt");
    EXPECT_THAT([] { WriteListFile("name.txt", {"a"}); },
                test::FailsWith<EFCreateError>("Cannot create file name.txt"));
    EXPECT_TRUE(fs::is_directory("name.txt"));
    EXPECT_EQ(FolderListing("."), "name.txt\n");
}

TEST_F(ListFileTest, AWriteThatFailsPartWayLeavesTheOldFileWhole) {
    const std::string old = "old one\r\nold two\r\n";
    WriteBytes("name.txt", old);
    const EntryList large(std::vector<std::string>(1000, "a name longer than the limit allows"));
    const test::ChildEnd end = test::RunInChild(
        [&] {
            return testing::Value([&] { WriteListFile("name.txt", large); },
                                  test::FailsWith<EWriteError>("Stream write error"))
                       ? 0
                       : 1;
        },
        {.maxFileBytes = 4096});
    EXPECT_TRUE(end.Exited(0));
    EXPECT_EQ(ReadBytes("name.txt"), old);
    EXPECT_EQ(FolderListing("."), "name.txt\n");
}

} // namespace
} // namespace keldora
