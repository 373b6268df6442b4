// Many programs writing one list: adds started at once, hostile files and shared folders. After
// every attempt the files on disk hold exactly what they must.
#include "DateText.h"
#include "Errors.h"
#include "PeopleLists.h"
#include "ReliabilitySupport.h"
#include "SafeSave.h"
#include "ShortDateFormat.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>

namespace keldora {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::WriteBytes;

// Day 0 is 1950-01-01 and day 31 is 1950-02-01. This is the form the add command is given;
// DateTextOf gives the same day in the form the list files hold, so both must count from the same
// first day.
std::string IsoDate(int dayNumber) {
    return test::IsoDateText(std::chrono::sys_days(std::chrono::year(1950) / 1 / 1) +
                             std::chrono::days(dayNumber));
}

// Uses the current short date format, so ReadShortDateFormat has to run before the first call.
std::string DateTextOf(int dayNumber) {
    return FormatDateText(test::Day(1950, 1, 1) + dayNumber, CurrentShortDateFormat(),
                          YearDigits::Four);
}

// Rounds of adds started all at once: every add succeeds, and every person is kept exactly once
// with its own date, the two files in step.
TEST(ManyWriters, EveryAddStartedAtOnceIsKeptOnceWithItsOwnDate) {
    const fs::path cli = test::CliProgram();
    test::TempFolder folder;
    ReadShortDateFormat(); // the C locale's, as the programs'
    // 5 rounds of 40 make 200 people, numbered 0 to 199. Their dates run from 1950-01-01 to
    // 1950-07-19 without a repeat, so a date set beside the wrong name shows.
    constexpr int Rounds = 5, Processes = 40;
    // As this process's user: unprivileged, each would hand the folder over while others save.
    const test::ProgramOptions asRoot;
    int failed = 0;
    for (int round = 0; round < Rounds; ++round) {
        std::vector<pid_t> adds;
        for (int p = 0; p < Processes; ++p) {
            // Numbers go on across the rounds, so no name comes twice: round 2, process 5 is
            // person 85.
            const int person = round * Processes + p;
            adds.push_back(test::StartProgram(
                cli, {"add", "Person " + std::to_string(person), IsoDate(person)}, asRoot));
        }
        // Waiting starts only when the whole round is running; a wait inside the loop above would
        // run the adds one after another. The next round then begins on the lists this one left.
        for (const pid_t add : adds)
            failed += !test::WaitForChild(add).Exited(0);
    }
    PeopleLists lists;
    lists.LoadPeopleLists();
    // Must stop the test here, since the loop below reads both lists with one index.
    ASSERT_EQ(lists.nameList.size(), lists.dateList.size());
    std::map<std::string, int> seen;
    for (std::size_t i = 0; i < lists.nameList.size(); ++i) {
        const std::string name(lists.nameList[i]);
        ++seen[name];
        // "Person " is 7 characters long, so "Person 85" gives 85. A name without a number there
        // makes stoi or substr throw, which fails the test too.
        const int person = std::stoi(name.substr(7));
        EXPECT_EQ(lists.dateList[i], DateTextOf(person)) << name << " has another's date";
    }
    int kept = 0;
    for (int person = 0; person < Rounds * Processes; ++person) {
        // A person missing from the map reads as 0 and one listed twice as 2; neither counts as
        // kept.
        const int times = seen["Person " + std::to_string(person)];
        EXPECT_EQ(times, 1) << "person " << person;
        kept += times == 1;
    }
    EXPECT_EQ(failed, 0);
    std::printf("%d rounds of %d adds at once: %d people kept, %d lost, %d adds failed\n", Rounds,
                Processes, kept, Rounds * Processes - kept, failed);
}

// Users of the shared-folder cases; none needs an account.
constexpr uid_t Owner = 60001, Member = 60002, Stranger = 60003;
constexpr gid_t Team = 60010;

// One row of the table below: setup builds the folder, then the program runs once with args under
// the identity in "as", and the result is held against the remaining fields.
struct HostileCase {
    const char* name;
    // Builds the folder, as root.
    std::function<void()> setup;
    test::Identity as;
    std::vector<std::string> args;
    int exitStatus;
    // The whole of standard error, compared exactly, so an empty text demands that the program
    // says nothing.
    const char* err;
    // The bytes "(none)" are a marker: that file must be gone after the run.
    std::map<std::string, std::string> afterwards; // a file and its bytes; unlisted: unchanged
};

// GoogleTest finds this by its name and prints the case with it in failure messages, in place of
// the struct's raw bytes.
void PrintTo(const HostileCase& hostile, std::ostream* out) {
    *out << hostile.name;
}

const std::string Names = "Anna\r\nBoris\r\n";
// Month first with a four-digit year, so the argument 1990-01-02 is saved as 01/02/1990 in
// AddedDates.
const std::string Dates = "03/01/1990\r\n03/13/1990\r\n";
const std::string AddedNames = Names + "Clara\r\n";
const std::string AddedDates = Dates + "01/02/1990\r\n";
const test::Identity AsOwner{Owner, Owner, {}};

// Needs root, as files are given to other users. The mode is set explicitly because the umask
// would cut the one a new file gets. A failed ASSERT leaves only this function; the calling setup
// goes on.
void OwnedFile(const fs::path& file, const std::string& bytes, uid_t uid, gid_t gid, mode_t mode) {
    WriteBytes(file, bytes);
    ASSERT_EQ(::chown(file.c_str(), uid, gid), 0);
    ASSERT_EQ(::chmod(file.c_str(), mode), 0);
}

// The folder goes to the owner as well: the test gives it mode 0755, in which no one but its owner
// or root can create files.
void PlainLists() {
    ::chown(".", Owner, Owner);
    OwnedFile("name.txt", Names, Owner, Owner, 0644);
    OwnedFile("date.txt", Dates, Owner, Owner, 0644);
}

// A shared sticky folder in which the stranger planted links to the owner's own files.
void PlantedLinks(uid_t linkOwner) {
    ::chmod(".", 01777);
    fs::create_directory("home");
    ::chown("home", Owner, Owner);
    // Ends in LF alone. A save through the link rewrites it with CR LF, as OwnLinksInAStickyFolder
    // expects, so the bytes tell whether the link was followed.
    OwnedFile("home/.bashrc", "alias ls='ls -F'\n", Owner, Owner, 0644);
    OwnedFile("home/notes", "private\n", Owner, Owner, 0644);
    // The targets are relative to the folder that holds the links. The lchown calls below change
    // the owner of the links themselves; chown would follow them and give away the files in home.
    fs::create_symlink("home/.bashrc", "name.txt");
    fs::create_symlink("home/notes", "date.txt");
    ::lchown("name.txt", linkOwner, linkOwner);
    ::lchown("date.txt", linkOwner, linkOwner);
}

// The names become parts of test names, so they may hold only letters, digits and underscores. The
// test also looks for PlantedLinksInAStickyFolder by name, so that row cannot be renamed alone.
const HostileCase HostileCases[] = {
    {"NulInTheSecondLine",
     [] {
         PlainLists();
         // The length is needed because a plain literal would end at the NUL. It is 6 + 8 + 7 = 21
         // bytes, and the NUL follows "Anna", CR, LF and "Bo", at offset 6 + 2 = 8.
         OwnedFile("name.txt", std::string("Anna\r\nBo\0ris\r\nClara\r\n", 21), Owner, Owner, 0644);
     },
     AsOwner,
     {"add", "Dora", "1990-01-02"},
     1,
     "Cannot save over name.txt: a NUL byte at offset 8 kept the rest of it from loading.\n",
     {}},
    {"Utf16Files",
     [] {
         PlainLists();
         // The literal is split after FE because the A would otherwise be read as another hex
         // digit. Two mark bytes, 8 for the name and 4 for the line end make 14; the first NUL is
         // the high byte of the A, at offset 3.
         OwnedFile("name.txt",
                   std::string("\xFF\xFE"
                               "A\0n\0n\0a\0\r\0\n\0",
                               14),
                   Owner, Owner, 0644);
         OwnedFile("date.txt",
                   std::string("\xFF\xFE"
                               "1\0\r\0\n\0",
                               8),
                   Owner, Owner, 0644);
     },
     AsOwner,
     {"add", "Dora", "1990-01-02"},
     1,
     "Cannot save over name.txt: a NUL byte at offset 3 kept the rest of it from loading.\n",
     {}},
    {"ByteOrderMarkKept",
     [] {
         PlainLists();
         // The three bytes of the mark must still stand once, at the very start, when the new name
         // is appended.
         OwnedFile("name.txt", "\xEF\xBB\xBF" + Names, Owner, Owner, 0644);
     },
     AsOwner,
     {"add", "Clara", "1990-01-02"},
     0,
     "",
     {{"name.txt", "\xEF\xBB\xBF" + AddedNames}, {"date.txt", AddedDates}}},
    {"GroupMemberKeepsTheGroupAndMode",
     [] {
         ::chown(".", Owner, Team);
         ::chmod(".", 02770);
         // The member gets in through Team alone: folder mode 02770 lets the group create files,
         // and 0660 lets it read and write these.
         OwnedFile("name.txt", Names, Owner, Team, 0660);
         OwnedFile("date.txt", Dates, Owner, Team, 0660);
     },
     {Member, Member, {Member, Team}},
     {"add", "Clara", "1990-01-02"},
     0,
     "",
     {{"name.txt", AddedNames}, {"date.txt", AddedDates}}},
    {"RootKeepsTheOwnerGroupAndMode",
     [] {
         // The folder stays root's here. Files newly made by root would belong to root, so the
         // owner, group and mode 0640 must be carried over from the old ones.
         OwnedFile("name.txt", Names, Owner, Team, 0640);
         OwnedFile("date.txt", Dates, Owner, Team, 0640);
     },
     {0, 0, {}},
     {"add", "Clara", "1990-01-02"},
     0,
     "",
     {{"name.txt", AddedNames}, {"date.txt", AddedDates}}},
    {"PlantedLinksInAStickyFolder",
     [] { PlantedLinks(Stranger); },
     AsOwner,
     {"add", "Clara", "1990-01-02"},
     1,
     "Cannot create file name.txt.\n",
     {}},
    {"OwnLinksInAStickyFolder",
     [] { PlantedLinks(Owner); },
     AsOwner,
     {"add", "Clara", "1990-01-02"},
     0,
     "",
     {{"home/.bashrc", "alias ls='ls -F'\r\nClara\r\n"},
      {"home/notes", "private\r\n01/02/1990\r\n"}}},
    {"StaleTemporariesOfOursOnly",
     [] {
         // Only the first two leftovers must go. The third has the same pattern but is the
         // stranger's; as the folder is the owner's and not sticky, its permissions alone would
         // not protect that file. The fourth has a longer ending than the six characters of the
         // others.
         PlainLists();
         OwnedFile(".name.txt.tmp-AbC123", "left by a killed save", Owner, Owner, 0600);
         OwnedFile(".date.txt.tmp-XyZ789", "left by a killed save", Owner, Owner, 0600);
         OwnedFile(".name.txt.tmp-Other1", "another user's", Stranger, Stranger, 0600);
         OwnedFile(".name.txt.tmp-long-name", "not of the pattern", Owner, Owner, 0600);
     },
     AsOwner,
     {"add", "Clara", "1990-01-02"},
     0,
     "",
     {{"name.txt", AddedNames},
      {"date.txt", AddedDates},
      {".name.txt.tmp-AbC123", "(none)"},
      {".date.txt.tmp-XyZ789", "(none)"}}},
    {"ControlCharactersInMessagesAreShownSafely",
     PlainLists,
     AsOwner,
     {"add", "Clara",
      "\x1b]0;owned\x07\xc2\x9b"
      "31m\xe2\x80\xae"},
     1,
     "'?]0;owned??31m?' is not a valid date.\n",
     {}},
};

// Every file under the folder with its bytes, "(none)" for what is missing.
std::map<std::string, std::string> Contents(const fs::path& folder) {
    // Links and folders are left out, and keys are relative, such as "home/notes". A link replaced
    // by a regular file therefore appears as a new key and fails the comparison.
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && !entry.is_symlink())
            contents[entry.path().lexically_relative(folder).string()] = ReadBytes(entry.path());
    return contents;
}

class HostileFileTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileFileTest, LeavesTheFilesAsTheyMustBe) {
    const HostileCase& hostile = GetParam();
    const fs::path cli = test::CliProgram();
    test::TempFolder folder;
    ::chmod(folder.Path().c_str(), 0755);
    // The setups use relative paths, so the temporary folder must be the current one by now.
    hostile.setup();
    // Taken after the setup, so that the expectation covers the whole folder: a temporary file
    // left by the run fails the test as much as a wrong byte in a list.
    std::map<std::string, std::string> expected = Contents(folder.Path());
    for (const auto& [file, bytes] : hostile.afterwards) {
        if (bytes == "(none)")
            expected.erase(file);
        else
            expected[file] = bytes;
    }

    // stat follows links, so in the link cases these are the mode and owners of the files in home,
    // which a save must keep as well.
    std::map<std::string, struct stat> before;
    for (const char* file : {"name.txt", "date.txt"})
        if (struct stat info{}; ::stat(file, &info) == 0)
            before[file] = info;

    test::ProgramOptions options;
    options.as = hostile.as;
    options.environment = {"LC_ALL=C.UTF-8"};
    const test::ProgramRun run = test::RunProgram(cli, hostile.args, options);
    EXPECT_TRUE(run.end.Exited(hostile.exitStatus))
        << "exit " << run.end.exitStatus << ", signal " << run.end.signal << ", " << run.err;
    // Where the kernel guards such links itself, already the read of the lists stops there.
    const bool kernelGuards = ReadBytes("/proc/sys/fs/protected_symlinks").starts_with("1");
    // In the case with control characters each character, not each byte, gives one question mark:
    // the two bytes C2 9B become one, and so do the three bytes E2 80 AE.
    EXPECT_EQ(run.err, std::string(hostile.name) == "PlantedLinksInAStickyFolder" && kernelGuards
                           ? "Cannot open file name.txt.\n"
                           : hostile.err);
    EXPECT_EQ(Contents(folder.Path()), expected);

    // A saved file keeps its mode and group, and its owner unless only root could give it back.
    for (const auto& [file, old] : before) {
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0) << file;
        // When Member saves a file of Owner, neither condition holds and the new owner must be
        // 60002, while the group stays 60010.
        const bool mayKeepOwner = hostile.as.uid == 0 || hostile.as.uid == old.st_uid;
        EXPECT_EQ(info.st_uid, mayKeepOwner ? old.st_uid : hostile.as.uid) << file;
        EXPECT_EQ(info.st_gid, old.st_gid) << file;
        // The mask keeps the permission, set-id and sticky bits and drops the file type.
        EXPECT_EQ(info.st_mode & 07777, old.st_mode & 07777) << file;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileFileTest, ::testing::ValuesIn(HostileCases),
                         [](const auto& param) { return std::string(param.param.name); });

// The save's own rule for links, whatever the kernel's setting: in a sticky, world-writable
// folder a stranger's link is refused and the user's own one followed.
TEST(SafeSave, FollowsLinksInStickyFoldersOnlyAsTheKernelWould) {
    for (const uid_t linkOwner : {Stranger, Owner}) {
        test::TempFolder folder;
        ::chmod(folder.Path().c_str(), 0755);
        // The folder itself stays root's. That matters because the kernel also follows links owned
        // by the folder's owner; the stranger is neither that nor the user who saves.
        PlantedLinks(linkOwner);
        // The child gives up root for good, while this process still needs it for the next round's
        // chown calls.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            test::BecomeUser(AsOwner);
            // Value only yields true or false, so the result can leave the child as its exit
            // status.
            const bool refused = testing::Value(
                [] {
                    SaveFilesTogether({{"name.txt", {"new\r\n"}}});
                },
                test::FailsWith<EFCreateError>("Cannot create file name.txt"));
            // _Exit runs no destructors; otherwise the child's copy of folder could remove what
            // the parent is about to read.
            std::_Exit(refused ? 1 : 0);
        }
        EXPECT_TRUE(test::WaitForChild(child).Exited(linkOwner == Owner ? 0 : 1)) << linkOwner;
        // Read by its own path, not through the link, to show that the link's target was written.
        // It also catches a save that failed with some other message, which the exit status would
        // show as not refused.
        EXPECT_EQ(ReadBytes("home/.bashrc"), linkOwner == Owner ? "new\r\n" : "alias ls='ls -F'\n");
    }
}

} // namespace
} // namespace keldora
