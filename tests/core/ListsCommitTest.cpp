// A save of both lists cut off at each of its steps, set up by hand: the next program that reads
// the lists finishes it or undoes it, so that the pairs are all old or all new; and it leaves
// everything alone where another program changed a file since.
#include "ListsCommit.h"
#include "Errors.h"
#include "PeopleLists.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace keldora {
namespace {

using test::FailsWith;
using test::TempFolder;

const std::string OldNames = "Anna\r\nBoris\r\n";
const std::string OldDates = "01.03.1990\r\n13.03.1990\r\n";
const std::string NewNames = "Anna\r\nBoris\r\nVera\r\n";
const std::string NewDates = "01.03.1990\r\n13.03.1990\r\n15.03.1990\r\n";
constexpr const char* NameTemporary = ".name.txt.tmp-Ab12Cd";
constexpr const char* DateTemporary = ".date.txt.tmp-Ef34Gh";

// The lists as a save finds them, both temporaries written and flushed and the record durable:
// the moment before the first file is replaced. With first, no list existed before.
void CommitReadyToReplace(const TempFolder& folder, bool first = false) {
    folder.Put("name.txt", first ? std::nullopt : std::optional(OldNames));
    folder.Put("date.txt", first ? std::nullopt : std::optional(OldDates));
    folder.Put(NameTemporary, NewNames);
    folder.Put(DateTemporary, NewDates);
    const auto digest = [&](const std::string& bytes) {
        return first ? MissingFile : DigestOf(bytes);
    };
    const CommitRecord record{{
        {"name.txt", "name.txt", NameTemporary, ".name.txt.old-Ab12Cd", digest(OldNames),
         DigestOf(NewNames)},
        {"date.txt", "date.txt", DateTemporary, ".date.txt.old-Ef34Gh", digest(OldDates),
         DigestOf(NewDates)},
    }};
    folder.Put(CommitRecordName, FormatCommitRecord(record));
}

void Exchange(const char* a, const char* b) {
    ASSERT_EQ(::renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE), 0);
}

enum class Side { Old, New, Conflict };

struct CutOffCase {
    const char* name;
    std::function<void(const TempFolder&)> setUp;
    Side expected;
};

const CutOffCase CutOffCases[] = {
    {"RecordDurableNothingReplaced", [](const TempFolder& f) { CommitReadyToReplace(f); },
     Side::New},
    {"NamesReplaced",
     [](const TempFolder& f) {
         CommitReadyToReplace(f);
         Exchange(NameTemporary, "name.txt");
     },
     Side::New},
    {"BothReplacedOldBytesNotYetRemoved",
     [](const TempFolder& f) {
         CommitReadyToReplace(f);
         Exchange(NameTemporary, "name.txt");
         Exchange(DateTemporary, "date.txt");
     },
     Side::New},
    {"BothReplacedOnlyTheRecordLeft",
     [](const TempFolder& f) {
         CommitReadyToReplace(f);
         Exchange(NameTemporary, "name.txt");
         Exchange(DateTemporary, "date.txt");
         f.Put(NameTemporary, std::nullopt);
         f.Put(DateTemporary, std::nullopt);
     },
     Side::New},
    {"FirstSaveOfNewLists", [](const TempFolder& f) { CommitReadyToReplace(f, true); }, Side::New},
    {"NamesReplacedTheNewDatesLost",
     [](const TempFolder& f) {
         CommitReadyToReplace(f);
         Exchange(NameTemporary, "name.txt");
         f.Put(DateTemporary, std::nullopt);
     },
     Side::Old},
    {"RecordCutShortWhileWritten",
     [](const TempFolder& f) {
         CommitReadyToReplace(f);
         const std::string record = *f.Get(CommitRecordName);
         f.Put(CommitRecordName, record.substr(0, record.size() / 2));
     },
     Side::Old},
    {"NamesChangedByAnotherProgramSince",
     [](const TempFolder& f) {
         CommitReadyToReplace(f);
         f.Put("name.txt", "Anna\r\nBoris\r\nGleb\r\n");
     },
     Side::Conflict},
    {"DatesChangedByAnotherProgramAfterTheirReplacement",
     [](const TempFolder& f) {
         CommitReadyToReplace(f);
         Exchange(NameTemporary, "name.txt");
         Exchange(DateTemporary, "date.txt");
         f.Put("date.txt", "01.01.2000\r\n");
     },
     Side::Conflict},
};

class ListsCommitRecoveryTest : public testing::TestWithParam<CutOffCase> {};

TEST_P(ListsCommitRecoveryTest, ReadsAllOldOrAllNewPairsOrChangesNothing) {
    const TempFolder folder;
    GetParam().setUp(folder);
    const std::string before = test::FolderListing(folder.Path());
    PeopleLists lists;
    if (GetParam().expected == Side::Conflict) {
        EXPECT_THROW(lists.LoadPeopleLists(), ECommitConflictError);
        EXPECT_EQ(test::FolderListing(folder.Path()), before);
        EXPECT_TRUE(CommitRecordExists());
        return;
    }
    lists.LoadPeopleLists();
    const bool isNew = GetParam().expected == Side::New;
    EXPECT_EQ(folder.Get("name.txt"), isNew ? NewNames : OldNames);
    EXPECT_EQ(folder.Get("date.txt"), isNew ? NewDates : OldDates);
    EXPECT_EQ(lists.nameList.size(), isNew ? 3u : 2u);
    EXPECT_EQ(lists.dateList.size(), isNew ? 3u : 2u);
    EXPECT_FALSE(lists.SavePending());
    // Nothing of the save is left: no record, no temporary, no copy of old bytes.
    EXPECT_EQ(test::FolderListing(folder.Path()), "date.txt\nname.txt\n");
}

INSTANTIATE_TEST_SUITE_P(CutOff, ListsCommitRecoveryTest, testing::ValuesIn(CutOffCases),
                         [](const auto& test) { return std::string(test.param.name); });

// A reader that may not write in the folder cannot finish the save: it reads the side before it,
// which the record keeps whole, and says a save is pending; nothing changes.
TEST(ListsCommitTest, AReaderThatMayNotWriteReadsTheSideBeforeTheSave) {
    const TempFolder folder;
    CommitReadyToReplace(folder);
    Exchange(NameTemporary, "name.txt"); // name.txt new, its old bytes in the temporary
    const std::string before = test::FolderListing(folder.Path());
    const test::ChildEnd end = test::RunInChild(
        [] {
            if (::chmod(".", 0555) != 0)
                return 10;
            PeopleLists lists;
            lists.LoadPeopleLists();
            const bool old = lists.nameList.size() == 2 && lists.dateList.size() == 2 &&
                             lists.nameList[1] == "Boris";
            return old && lists.SavePending() ? 0 : 11;
        },
        {.unprivileged = true});
    ::chmod(folder.Path().c_str(), 0755);
    EXPECT_TRUE(end.Exited(0)) << end.exitStatus;
    EXPECT_EQ(test::FolderListing(folder.Path()), before);
    EXPECT_EQ(folder.Get("name.txt"), NewNames);
}

TEST(ListsCommitTest, ARecordReadsBackAndAnyCutOrChangedOneDoesNot) {
    const CommitRecord record{{
        {"name.txt", "/a folder/with\nodd bytes/name.txt", ".name.txt.tmp-x", "", MissingFile,
         DigestOf(NewNames)},
        {"date.txt", "date.txt", ".date.txt.tmp-y", ".date.txt.old-y", DigestOf(OldDates),
         DigestOf(NewDates)},
    }};
    const std::string bytes = FormatCommitRecord(record);
    const std::optional<CommitRecord> read = ParseCommitRecord(bytes);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->files.size(), 2u);
    EXPECT_EQ(read->files[0].target, record.files[0].target);
    EXPECT_EQ(read->files[0].oldBytes, MissingFile);
    EXPECT_EQ(read->files[1].backup, ".date.txt.old-y");
    EXPECT_EQ(read->files[1].newBytes, DigestOf(NewDates));
    for (std::size_t cut = 0; cut < bytes.size(); ++cut)
        EXPECT_FALSE(ParseCommitRecord(bytes.substr(0, cut))) << cut;
    std::string changed = bytes;
    changed[bytes.find("old") + 4] ^= 1;
    EXPECT_FALSE(ParseCommitRecord(changed));
}

// A save that is refused before anything is written leaves no record and no temporary.
TEST(ListsCommitTest, ARefusedSaveWritesNothing) {
    const TempFolder folder;
    folder.Put("name.txt", OldNames);
    folder.Put("date.txt", std::nullopt);
    ASSERT_EQ(::mkdir("date.txt", 0755), 0);
    PeopleLists lists;
    lists.nameList.push_back("Anna");
    lists.dateList.push_back("01.03.1990");
    EXPECT_THAT([&] { lists.SavePeopleLists(); },
                FailsWith<EFCreateError>("Cannot create file date.txt"));
    EXPECT_EQ(folder.Get("name.txt"), OldNames);
    EXPECT_EQ(test::FolderListing(folder.Path()), "date.txt\nname.txt\n");
}

} // namespace
} // namespace keldora
