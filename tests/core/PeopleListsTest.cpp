/*
 * Exercises name search, display cleaning, and the loading, changing and saving of two parallel
 * lists kept in name.txt and date.txt. The first tests call free functions on lists and texts
 * built in memory. The PeopleListsTest fixture then gives each test fresh lists and a date format;
 * its tests write raw bytes to the files, act through PeopleLists, and compare both the lists in
 * memory and the bytes on disk. Where a write must fail or a lock must be held against someone,
 * the action runs in a child process whose exit status carries the verdict back.
 */
#include "PeopleLists.h"

#include "DateText.h"
#include "Errors.h"
#include "SafeSave.h"
#include "SafeText.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cwchar>
#include <cwctype>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace keldora {
namespace {

using test::Day;
using test::FolderListing;
using test::ReadBytes;
using test::WriteBytes;

// A match needs the whole entry: "Ann" begins both "Anna" and "Annabel" yet gives -1, and the
// trailing space in "Annabel " counts as a difference. An empty name is an ordinary entry, found
// at 3.
TEST(FindName, FindsTheFirstWholeEntryInAnyLetterCase) {
    const EntryList names{"Anna", "Boris", "anna", "", "Annabel"};
    EXPECT_EQ(FindName(names, "ANNA"), 0);
    EXPECT_EQ(FindName(names, "boris"), 1);
    EXPECT_EQ(FindName(names, "Ann"), -1);
    EXPECT_EQ(FindName(names, "Annabel "), -1);
    EXPECT_EQ(FindName(names, ""), 3);
    // With no entries even the empty name gives -1, so an empty name is not a shortcut to position
    // 0.
    EXPECT_EQ(FindName({}, ""), -1);
}

// A long list is searched in pieces on several cores: the first match is still the one found,
// wherever the matches lie among the pieces.
TEST(FindName, FindsTheFirstMatchOfALongList) {
    constexpr std::size_t count = 600'000;
    struct Case {
        std::vector<std::size_t> matches;
        std::ptrdiff_t first;
    };
    // The positions are listed out of order on purpose: for 599'000, 150'001 and 300'000 the
    // answer must be the smallest, 150'001, whichever piece of the search finishes first.
    for (const Case& c :
         {Case{{}, -1}, Case{{count - 1}, count - 1}, Case{{0, 400'000}, 0},
          Case{{599'000, 150'001, 300'000}, 150'001}, Case{{70'000, 65'536}, 65'536}}) {
        EntryList names;
        names.reserve(count, count * 6);
        // "Zoa" and "Zoe" have equal length and differ in the last letter alone, so neither the
        // length nor the first letters can rule an entry out.
        for (std::size_t i = 0; i < count; ++i)
            names.push_back(std::find(c.matches.begin(), c.matches.end(), i) != c.matches.end()
                                ? "Zoe"
                                : "Zoa");
        EXPECT_EQ(FindName(names, "ZOE"), c.first);
    }
}

// One text, the locale it is shown in, and the bytes expected back. The locale is part of the case
// because it decides whether bytes from 0x80 up are read as parts of longer characters.
struct SafeTextCase {
    const char* locale;
    std::string text;
    std::string shown;
};

TEST(SafeDisplayText, ShowsEveryControlAndOverrideAsAQuestionMark) {
    // Some literals are split after a hex escape because such an escape swallows every hex digit
    // that follows: "\x9b31m" would not be the byte 9B and then "31m". In UTF-8 the pair C2 9B is
    // one character and gives one question mark; a stray 9B gives one too, while a stray FF is
    // kept.
    const SafeTextCase cases[] = {
        {"en_US.UTF-8", "plain text", "plain text"},
        {"en_US.UTF-8", "\x1b[31mred\x7f\ttab", "?[31mred??tab"},
        {"en_US.UTF-8",
         "C1 \xc2\x9b"
         "31m and raw \x9b",
         "C1 ?31m and raw ?"},
        {"en_US.UTF-8",
         "\xe2\x80\xae"
         "evil\xe2\x81\xa6",
         "?evil?"},
        {"en_US.UTF-8", "\xd0\x90\xd0\xbd\xd0\xbd\xd0\xb0 \xff",
         "\xd0\x90\xd0\xbd\xd0\xbd\xd0\xb0 \xff"},
        {"C",
         "\x9b"
         "31m \xe9t\xe9",
         "?31m \xe9t\xe9"},
    };
    for (const SafeTextCase& c : cases) {
        // The locale must be in force while the text is converted, so this object lives for the
        // whole turn of the loop.
        const test::LocaleScope locale(c.locale);
        EXPECT_EQ(SafeDisplayText(c.text), c.shown) << c.locale << ": " << c.text;
    }
}

// The text as the locale's own decoder (mbrtowc) reads it, character by character: what the fast
// paths must give for every text.
std::string SafeByTheLocale(std::string_view text) {
    // For bytes that stand alone: 0x1B, 0x7F and 0x9B become question marks, while 0xE9 or 0xFF
    // stay as they are.
    const auto unsafeByte = [](unsigned char b) { return b < 0x20 || (b >= 0x7F && b <= 0x9F); };
    std::string safe;
    std::mbstate_t state{};
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        wchar_t wide = 0;
        // ASCII bytes bypass the decoder and count as length 1. For the rest mbrtowc answers with
        // the length of the character, or with -1 for a broken sequence and -2 for one cut off by
        // the end of the text, both cast to size_t.
        const std::size_t length =
            byte < 0x80 ? 1 : std::mbrtowc(&wide, text.data() + i, text.size() - i, &state);
        // Only one byte is used up here, so decoding starts afresh at the very next one: E0 80
        // keeps the E0 and then turns the 80 into a question mark. Length 0 belongs here too,
        // since adding it to i would loop for ever.
        if (byte < 0x80 || length == static_cast<std::size_t>(-1) ||
            length == static_cast<std::size_t>(-2) || length == 0) {
            // After a failed or unfinished character the state may hold leftovers that would spoil
            // the next decoding, so it goes back to the initial one.
            state = std::mbstate_t{};
            safe += unsafeByte(byte) ? '?' : text[i];
            ++i;
            continue;
        }
        const auto code = static_cast<unsigned long>(wide);
        // Beyond the locale's own controls, these ranges are the C1 controls, the bidirectional
        // embeddings and overrides (U+202A to U+202E) and the isolates (U+2066 to U+2069).
        const bool unsafe = std::iswcntrl(static_cast<wint_t>(wide)) ||
                            (code >= 0x80 && code <= 0x9F) || (code >= 0x202A && code <= 0x202E) ||
                            (code >= 0x2066 && code <= 0x2069);
        // A whole character becomes a single question mark: the three bytes E2 80 AE shrink to
        // one.
        safe += unsafe ? std::string("?") : std::string(text.substr(i, length));
        i += length;
    }
    return safe;
}

TEST(SafeDisplayText, ShowsEveryTextAsTheLocalesDecoderReadsIt) {
    // Long runs of printable ASCII around every kind of character and broken sequence, so that
    // each falls at every place of an eight-byte word.
    const std::string_view pieces[] = {"Anna",
                                       "abcdefghijklmnop",
                                       " ",
                                       "~",
                                       "\x7f",
                                       "\x1b",
                                       "\t",
                                       "\xd0\x90",
                                       "\xc2\x9b",
                                       "\xc2\xa0",
                                       "\x9b",
                                       "\xe2\x80\xae",
                                       "\xe2\x81\xa6",
                                       "\xe2\x80\xa8",
                                       "\xe4\xb8\xad",
                                       "\xf0\x9f\x98\x80",
                                       "\xf4\x90\x80\x80",
                                       "\xf7\xbf\xbf\xbf",
                                       "\xed\xa0\x80",
                                       "\xc0\xaf",
                                       "\xe0\x80",
                                       "\xc3",
                                       "\xf0\x90\x80",
                                       "\xff",
                                       "\xef\xbb\xbf",
                                       "\xcc\x81"};
    // The fixed seed, used with % instead of a library distribution, gives the same texts on every
    // run, so a failure can be repeated. The generator outlives the locale loop, so each locale
    // gets different texts.
    std::mt19937 random(24);
    for (const char* locale : {"C.UTF-8", "en_US.UTF-8", "C"}) {
        const test::LocaleScope scope(locale);
        for (int round = 0; round < 4000; ++round) {
            std::string text;
            // Zero to six pieces are joined; zero tests the empty text, and a broken piece
            // followed by another tests a sequence interrupted in the middle.
            for (int piece = static_cast<int>(random() % 7); piece > 0; --piece)
                text += pieces[random() % std::size(pieces)];
            ASSERT_EQ(SafeDisplayText(text), SafeByTheLocale(text)) << locale << ": " << text;
        }
    }
}

// Position -1 is what FindName gives for an unknown name, so its answer can be passed straight on.
// Position 2 is the first one past a list of two.
TEST(DateTextAt, GivesTheEmptyTextOutsideTheList) {
    const EntryList dates{"1.1.2000", "2.2.2000"};
    EXPECT_EQ(DateTextAt(dates, 1), "2.2.2000");
    for (const std::ptrdiff_t position : {-1, -7, 2, 100})
        EXPECT_EQ(DateTextAt(dates, position), "") << position;
}

// Starts every test from one sample person held in memory only, with no files written yet, so a
// test can tell lists that were loaded from lists left alone.
class PeopleListsTest : public ::testing::Test {
protected:
    // The slash in the pattern stands for the separator, so dates are written with dots, as in
    // 26.05.1989. The two-digit year is deliberate: saved dates must carry four digits in spite of
    // it.
    void SetUp() override {
        ShortDateFormat format;
        format.pattern = "dd/mm/yy";
        format.separator = '.';
        SetShortDateFormat(format);
    }
    // The format is set outside the fixture object and would outlive it, so the default is put
    // back for whatever test runs next.
    void TearDown() override { SetShortDateFormat(ShortDateFormat{}); }
    // Loads the lists from these names and one date.
    void LoadFrom(const std::string& names) {
        WriteBytes("name.txt", names);
        // There is one date however many names are given, so the two lists can differ in length
        // after this.
        WriteBytes("date.txt", "1.1.2000\r\n");
        lists.LoadPeopleLists();
    }

    // Members are built in order and destroyed in reverse, so the folder is there before the lists
    // and outlasts them.
    test::TempFolder folder;
    PeopleLists lists{{"sample"}, {"1.1.2000"}};
};

// One file ends its lines with CRLF and the other with LF; both must load without a stray CR in
// the entries.
TEST_F(PeopleListsTest, LoadsNamesThenDates) {
    WriteBytes("name.txt", "Anna\r\nBoris\r\n");
    WriteBytes("date.txt", "6.03.1989\n");
    lists.LoadPeopleLists();
    EXPECT_EQ(lists.nameList, (EntryList{"Anna", "Boris"}));
    EXPECT_EQ(lists.dateList, (EntryList{"6.03.1989"}));
    EXPECT_EQ(lists.FindName("boris"), 1);
    // Boris is at 1 but there is only one date, so the lookup falls off the shorter list and gives
    // an empty text.
    EXPECT_EQ(lists.DateTextAt(lists.FindName("boris")), "");
}

TEST_F(PeopleListsTest, AMissingNameFileLoadsNothing) {
    WriteBytes("date.txt", "6.03.1989\r\n");
    EXPECT_THAT([&] { lists.LoadPeopleLists(); },
                test::FailsWith<EFOpenError>("Cannot open file name.txt"));
    EXPECT_EQ(lists.nameList, EntryList{"sample"});
    EXPECT_EQ(lists.dateList, EntryList{"1.1.2000"});
}

// Names are replaced before date.txt is opened, so this failure leaves new names beside old dates.
// A caller that catches it must not take the two lists as matching.
TEST_F(PeopleListsTest, AMissingDateFileLeavesTheNamesLoaded) {
    WriteBytes("name.txt", "Anna\r\n");
    EXPECT_THAT([&] { lists.LoadPeopleLists(); },
                test::FailsWith<EFOpenError>("Cannot open file date.txt"));
    EXPECT_EQ(lists.nameList, EntryList{"Anna"});
    EXPECT_EQ(lists.dateList, EntryList{"1.1.2000"});
}

TEST_F(PeopleListsTest, AddPersonAppendsAndRewritesBothFiles) {
    // The fraction 0.6 is a time of day and must not reach the file or shift the date. An empty
    // name and a name already listed are both accepted as new people.
    lists.AddPerson("", Day(1989, 5, 26) + 0.6);
    lists.AddPerson("sample", Day(1960, 3, 1));
    EXPECT_EQ(ReadBytes("name.txt"), "sample\r\n\r\nsample\r\n");
    EXPECT_EQ(ReadBytes("date.txt"), "1.1.2000\r\n26.05.1989\r\n01.03.1960\r\n");
    EXPECT_EQ(lists.FindName("SAMPLE"), 0);
    // Nothing but the two lists may remain in the folder after a save.
    EXPECT_EQ(FolderListing("."), "date.txt\nname.txt\n");
}

TEST_F(PeopleListsTest, ABirthYearComesBackInItsOwnCentury) {
    // With a two-digit year pattern the year 1960 would be stored as 60 and read as 2060.
    lists.AddPerson("Vera", Day(1960, 3, 1));
    // A second object that has seen nothing but the files shows that the century survives on disk,
    // not merely in memory.
    PeopleLists reloaded;
    reloaded.LoadPeopleLists();
    const std::string text = reloaded.DateTextAt(reloaded.FindName("vera"));
    EXPECT_EQ(ParseDateText(text, CurrentShortDateFormat(), 2026), Day(1960, 3, 1));
}

TEST_F(PeopleListsTest, TwoDigitYearsInOldFilesStillLoad) {
    WriteBytes("name.txt", "Old\r\n");
    WriteBytes("date.txt", "26.05.89\r\n");
    lists.LoadPeopleLists();
    // The year handed in settles the century of a two-digit year: with 2025, 89 is read as 1989
    // and not 2089.
    EXPECT_EQ(ParseDateText(lists.DateTextAt(0), CurrentShortDateFormat(), 2025), Day(1989, 5, 26));
}

TEST_F(PeopleListsTest, AFailedDateFileSaveKeepsTheNewPersonAndBothOldFiles) {
    WriteBytes("name.txt", "sample\r\n");
    const std::string oldDates = std::string(3000, '1') + "\r\n";
    WriteBytes("date.txt", oldDates);
    // Matches the lists to the files by hand. After the add name.txt needs 14 bytes, but date.txt
    // needs 3002 + 12 = 3014, past the limit of 3000.
    lists.dateList = {std::string(3000, '1')};
    // name.txt's new bytes stay under the limit, date.txt's go past it: neither file is replaced.
    const test::ChildEnd end = test::RunInChild(
        [&] {
            // The size limit is given to the child alone, so the test's own writes are not held to
            // it. testing::Value turns the matcher into a bool, which can leave the child as an
            // exit status.
            const bool failed = testing::Value([&] { lists.AddPerson("Vera", Day(1960, 3, 1)); },
                                               test::FailsWith<EWriteError>("Stream write error"));
            return failed && lists.nameList.size() == 2 && lists.dateList.size() == 2 ? 0 : 1;
        },
        {.maxFileBytes = 3000});
    EXPECT_TRUE(end.Exited(0));
    EXPECT_EQ(ReadBytes("name.txt"), "sample\r\n");
    EXPECT_EQ(ReadBytes("date.txt"), oldDates);
    EXPECT_EQ(FolderListing("."), "date.txt\nname.txt\n");
}

// Lists loaded without the files' digests (to be shown only) are read again before any change too,
// as after another program's save.
TEST_F(PeopleListsTest, AChangeStartsFromWhatAnotherProgramSaved) {
    for (const ListFileDigest digests : {ListFileDigest::Taken, ListFileDigest::Skipped}) {
        SCOPED_TRACE(digests == ListFileDigest::Taken ? "digests taken" : "digests skipped");
        lists.loadDigests = digests;
        LoadFrom("Anna\r\n");
        EXPECT_EQ(lists.NameFileState().lastSeen.has_value(), digests == ListFileDigest::Taken);
        // Another program adds Boris after this load.
        WriteBytes("name.txt", "Anna\nBoris\n");
        WriteBytes("date.txt", "1.1.2000\n2.2.2000\n");
        {
            // Constructing the change is what compares the files with the lists and rereads them
            // if needed, so anything appended must come after it.
            PeopleLists::Change change(lists);
            EXPECT_TRUE(change.ListsReplaced());
            EXPECT_EQ(lists.nameList, (EntryList{"Anna", "Boris"}));
            // Appending alters memory only; the files change at Save, which also rewrites the
            // other program's LF line ends as CRLF.
            lists.AppendPerson("Vera", Day(1960, 3, 1));
            change.Save();
        }
        EXPECT_EQ(ReadBytes("name.txt"), "Anna\r\nBoris\r\nVera\r\n");
        EXPECT_EQ(ReadBytes("date.txt"), "1.1.2000\r\n2.2.2000\r\n01.03.1960\r\n");
        EXPECT_EQ(lists.nameList, (EntryList{"Anna", "Boris", "Vera"}));
        // Nothing changed since its own save: the lists are kept as they are.
        {
            PeopleLists::Change change(lists);
            EXPECT_FALSE(change.ListsReplaced());
            lists.AppendPerson("Gleb", Day(1961, 4, 2));
            change.Save();
        }
        EXPECT_EQ(ReadBytes("name.txt"), "Anna\r\nBoris\r\nVera\r\nGleb\r\n");
        // A change left unsaved writes nothing and lets the next writer in.
        {
            PeopleLists::Change change(lists);
            lists.AppendPerson("Olga", Day(1962, 5, 3));
        }
        EXPECT_EQ(ReadBytes("name.txt"), "Anna\r\nBoris\r\nVera\r\nGleb\r\n");
        // Olga was appended but not saved, and stays in memory. As the files still match the last
        // save, nothing is reread, so this save writes her along with Dmitri.
        lists.AddPerson("Dmitri", Day(1963, 6, 4));
        EXPECT_EQ(ReadBytes("name.txt"), "Anna\r\nBoris\r\nVera\r\nGleb\r\nOlga\r\nDmitri\r\n");
    }
}

TEST_F(PeopleListsTest, AChangeThatFailsWritesNothingAndKeepsTheLists) {
    LoadFrom("Anna\r\n");
    EXPECT_THAT(
        [&] {
            lists.ChangePeopleLists([](PeopleLists& changed) {
                // Only the names grow before the throw, so the undo has to restore lists of
                // unequal length.
                changed.nameList.push_back("half");
                changed.DropByteOrderMarks();
                throw EConvertError::InvalidDate("x");
            });
        },
        test::FailsWith<EConvertError>("'x' is not a valid date"));
    EXPECT_EQ(lists.nameList, EntryList{"Anna"});
    EXPECT_EQ(ReadBytes("name.txt"), "Anna\r\n");
    EXPECT_EQ(FolderListing("."), "date.txt\nname.txt\n");
}

// An appending change is undone by cutting the lists back, any other from a copy: both must give
// the lists as they were, after a change that throws and after a save that fails, which the next
// change starts again from.
TEST_F(PeopleListsTest, EitherKindOfChangeIsUndoneToTheListsBeforeIt) {
    using Kind = PeopleLists::ChangeKind;
    const auto appendVera = [](PeopleLists& changed) {
        changed.AppendPerson("Vera", Day(1960, 3, 1));
    };
    // AppendsOnly is a promise by the caller: cutting back to the old lengths restores the lists
    // only if no earlier entry was edited or removed.
    for (const Kind kind : {Kind::Any, Kind::AppendsOnly}) {
        SCOPED_TRACE(kind == Kind::Any ? "any change" : "appends only");
        LoadFrom("Anna\r\n");
        EXPECT_THAT(
            [&] {
                lists.ChangePeopleLists(
                    [&](PeopleLists& changed) {
                        // Leaves three names and two dates, so each list must be cut back by its
                        // own amount: names by two, dates by one.
                        appendVera(changed);
                        changed.nameList.push_back("half");
                        throw EConvertError::InvalidDate("x");
                    },
                    kind);
            },
            test::FailsWith<EConvertError>("'x' is not a valid date"));
        EXPECT_EQ(lists.nameList, EntryList{"Anna"});
        EXPECT_EQ(lists.dateList, EntryList{"1.1.2000"});

        // date.txt's new bytes go past the limit: every save fails, and the lists keep the
        // change until the next one starts again from before it.
        WriteBytes("date.txt", std::string(3000, '1') + "\r\n");
        lists.LoadPeopleLists();
        const auto writeFails = test::FailsWith<EWriteError>("Stream write error");
        const test::ChildEnd end = test::RunInChild(
            [&] {
                // Each step that goes wrong returns its own number, so the exit status tells which
                // of the four checks failed.
                if (!testing::Value([&] { lists.ChangePeopleLists(appendVera, kind); }, writeFails))
                    return 1;
                if (lists.nameList != EntryList{"Anna", "Vera"})
                    return 2;
                // Even a change that does nothing is saved, and that save fails as well because
                // date.txt alone is 3002 bytes. What matters is that Vera is gone afterwards.
                if (!testing::Value([&] { lists.ChangePeopleLists([](PeopleLists&) {}, kind); },
                                    writeFails))
                    return 3;
                return lists.nameList == EntryList{"Anna"} &&
                               lists.dateList == EntryList{std::string(3000, '1')}
                           ? 0
                           : 4;
            },
            {.maxFileBytes = 3000});
        EXPECT_TRUE(end.Exited(0)) << "exit " << end.exitStatus;
    }
}

TEST_F(PeopleListsTest, AByteOrderMarkIsReadPastAndWrittenBackUnlessDropped) {
    LoadFrom("\xEF\xBB\xBF"
             "Anna\r\n");
    EXPECT_EQ(lists.nameList, EntryList{"Anna"});
    EXPECT_TRUE(lists.NameFileState().byteOrderMark);
    EXPECT_FALSE(lists.DateFileState().byteOrderMark);
    lists.AddPerson("Boris", Day(1960, 3, 1));
    EXPECT_EQ(ReadBytes("name.txt"), "\xEF\xBB\xBF"
                                     "Anna\r\nBoris\r\n");
    // Dropping the marks touches no entry, yet the file must still be rewritten.
    lists.ChangePeopleLists([](PeopleLists& changed) { changed.DropByteOrderMarks(); });
    EXPECT_EQ(ReadBytes("name.txt"), "Anna\r\nBoris\r\n");
}

// A first name that itself begins with the mark's bytes (U+FEFF typed into an empty list) keeps
// them: the save puts a mark before it, which the next load reads past.
TEST_F(PeopleListsTest, AFirstNameBeginningWithTheMarksBytesKeepsThem) {
    const std::string name = "\xEF\xBB\xBF"
                             "Anna";
    PeopleLists empty;
    empty.AddPerson(name, Day(1960, 3, 1));
    // By now name.txt begins with the mark twice, once for the file and once for the name. This
    // second save must neither strip one nor add a third.
    empty.AddPerson("Boris", Day(1961, 3, 1));
    PeopleLists read;
    read.LoadPeopleLists();
    EXPECT_EQ(read.nameList, (EntryList{name, "Boris"}));
}

// A long list is read, checked and saved in chunks by several threads: what it saved it knows
// again on disk, a byte-order mark included, and a byte changed there by another program in a
// late chunk it does not.
TEST_F(PeopleListsTest, ALongListKnowsItsOwnSaveAndAnotherProgramsChange) {
    // Makes about 409,000 bytes of names and 300,000 bytes of dates.
    std::string names(ByteOrderMark), dates;
    for (int i = 0; i < 30000; ++i) {
        names += "Person " + std::to_string(i) + "\r\n";
        dates += "1.1.2000\r\n";
    }
    WriteBytes("name.txt", names);
    WriteBytes("date.txt", dates);
    lists.LoadPeopleLists();
    lists.AddPerson("Vera", Day(1960, 3, 1));
    {
        PeopleLists::Change change(lists);
        EXPECT_FALSE(change.ListsReplaced());
    }
    names = ReadBytes("name.txt");
    ASSERT_EQ(names.substr(names.size() - 6), "Vera\r\n");
    // Counting back 100 bytes, past "Vera" and six lines of 14 bytes, lands on the "o" of "Person
    // 29993". The file keeps its length and its line breaks, so only its content gives the change
    // away and the count stays 30001.
    names[names.size() - 100] = 'X';
    WriteBytes("name.txt", names);
    PeopleLists::Change change(lists);
    EXPECT_TRUE(change.ListsReplaced());
    EXPECT_EQ(lists.nameList.size(), 30001u);
    EXPECT_EQ(lists.nameList.Text(), std::string_view(names).substr(ByteOrderMark.size()));
}

TEST_F(PeopleListsTest, AFileCutShortByANulIsNeverSavedOver) {
    // The length is given because a plain literal would end at the NUL. "Anna" with its line end
    // takes 6 bytes and "Bo" 2, which puts the NUL at offset 8.
    const std::string names("Anna\r\nBo\0ris\r\n", 14);
    LoadFrom(names);
    EXPECT_EQ(lists.nameList, (EntryList{"Anna", "Bo"}));
    EXPECT_EQ(lists.NameFileState().nulOffset, std::optional<std::size_t>(8));
    // Both ways of saving must refuse, and before either file is written: date.txt has no NUL of
    // its own but must stay unchanged too.
    for (const auto& save : std::vector<std::function<void()>>{
             [&] { lists.AddPerson("Vera", Day(1960, 3, 1)); }, [&] { lists.SavePeopleLists(); }}) {
        EXPECT_THAT(save, test::FailsWith<EPartialFileError>(
                              "Cannot save over name.txt: a NUL byte at offset 8 kept the rest "
                              "of it from loading"));
        EXPECT_EQ(ReadBytes("name.txt"), names);
        EXPECT_EQ(ReadBytes("date.txt"), "1.1.2000\r\n");
    }
}

// Readers share the lock with each other, but not with a writer: none reads while a save is at
// work, so none sees one file saved and the other not yet.
TEST_F(PeopleListsTest, AReaderWaitsForAWriterButNotForAnotherReader) {
    LoadFrom("Anna\r\n");
    {
        const ListsLock reading(LockMode::Shared);
        PeopleLists reader;
        reader.lockWait = std::chrono::milliseconds(200);
        reader.LoadPeopleLists();
        EXPECT_EQ(reader.nameList.size(), 1u);
    }
    // The shared lock ended with the block above; this one, taken without a mode, shuts readers
    // out.
    const ListsLock writing; // a save at work
    const test::ChildEnd end = test::RunInChild([&] {
        PeopleLists reader;
        // The message counts whole seconds, so a wait of 200 milliseconds is reported as 0.
        reader.lockWait = std::chrono::milliseconds(200);
        return testing::Value([&] { reader.LoadPeopleLists(); },
                              test::FailsWith<ELockError>(
                                  "Another program kept name.txt and date.txt locked for 0 "
                                  "seconds; nothing was read"))
                   ? 0
                   : 1;
    });
    EXPECT_TRUE(end.Exited(0));
}

TEST_F(PeopleListsTest, AWriterWaitsForTheLockABoundedTime) {
    LoadFrom("Anna\r\n");
    lists.lockWait = std::chrono::milliseconds(200);
    {
        const ListsLock held; // another writer at work
        // The refused add happens in the child's copy of the lists, so the parent's still hold
        // Anna alone and the later add writes Vera once.
        const test::ChildEnd end = test::RunInChild([&] {
            return testing::Value([&] { lists.AddPerson("Vera", Day(1960, 3, 1)); },
                                  test::FailsWith<ELockError>(
                                      "Another program kept name.txt and date.txt locked for 0 "
                                      "seconds; nothing was saved"))
                       ? 0
                       : 1;
        });
        EXPECT_TRUE(end.Exited(0));
        EXPECT_EQ(ReadBytes("name.txt"), "Anna\r\n");
    }
    lists.AddPerson("Vera", Day(1960, 3, 1)); // released with its holder
    EXPECT_EQ(ReadBytes("name.txt"), "Anna\r\nVera\r\n");
}

} // namespace
} // namespace keldora
