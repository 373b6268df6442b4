// Saving under faults: a file-size limit, a full device, read-only files and folders, a folder or
// a symlink in a list file's place. Each fault is driven through the core and through the
// command-line program, as an ordinary user; afterwards every file holds its old bytes or the
// whole new list, and nothing is added to the folder.
#include "DateText.h"
#include "Errors.h"
#include "PeopleLists.h"
#include "ReliabilitySupport.h"
#include "ShortDateFormat.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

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

const EntryList OldNames{"Anna", "Boris"};
const EntryList OldDates{"05/26/1989", "03/06/1989"};
const std::string NewName = "Clara";
const std::string NewDateArgument = "1990-01-02";

// Everything under a folder, each entry by its kind, permissions and bytes or link target.
using Snapshot = std::map<std::string, std::string>;

std::string Permissions(const fs::path& path) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o",
                  static_cast<unsigned>(fs::symlink_status(path).permissions() & fs::perms::mask));
    return text;
}

Snapshot TakeSnapshot(const fs::path& folder) {
    Snapshot snapshot;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().lexically_relative(folder).string();
        if (entry.is_symlink())
            snapshot[name] = "link to " + fs::read_symlink(entry.path()).string();
        else if (entry.is_directory())
            snapshot[name] = "folder " + Permissions(entry.path());
        else
            snapshot[name] = "file " + Permissions(entry.path()) + " " + ReadBytes(entry.path());
    }
    return snapshot;
}

enum class Driver { Core, Cli };

struct SaveFault {
    const char* name;
    // Turns the folder, which holds the old lists, into the faulty one; runs as root.
    std::function<void()> setup;
    const char* coreMessage; // as the core reports it
    const char* cliMessage;  // as the command line shows it
    // Every fault leaves both files as they were: both are written and flushed before either is
    // renamed.
    std::optional<long> maxFileBytes{};
    bool fullDevice = false;
};

void PrintTo(const SaveFault& fault, std::ostream* out) {
    *out << fault.name;
}

long NewFileSize(const EntryList& old, const std::string& added) {
    EntryList list = old;
    list.push_back(added);
    return static_cast<long>(list.Text().size());
}

const SaveFault SaveFaults[] = {
    {"NameFileReadOnly",
     [] { fs::permissions("name.txt", fs::perms::owner_read | fs::perms::group_read); },
     "Cannot create file name.txt", "Cannot create file name.txt.\n"},
    {"FolderReadOnly",
     [] {
         fs::permissions(".", fs::perms::owner_read | fs::perms::owner_exec |
                                  fs::perms::group_read | fs::perms::group_exec);
     },
     "Cannot create file name.txt", "Cannot create file name.txt.\n"},
    {"NameFileIsAFolder",
     [] {
         fs::remove("name.txt");
         fs::create_directory("name.txt");
         WriteBytes("name.txt/inside", "kept\r\n");
     },
     // A folder cannot be replaced by a file: refused before anything is read or written.
     "Cannot create file name.txt", "Cannot create file name.txt.\n"},
    {"LinkIntoReadOnlyFolder",
     [] {
         fs::create_directory("store");
         fs::rename("name.txt", "store/name.txt");
         fs::create_symlink("store/name.txt", "name.txt");
         fs::permissions("store", fs::perms::owner_read | fs::perms::owner_exec);
     },
     "Cannot create file name.txt", "Cannot create file name.txt.\n"},
    {"DateFileReadOnly", [] { fs::permissions("date.txt", fs::perms::owner_read); },
     "Cannot create file date.txt", "Cannot create file date.txt.\n"},
    {"FileSizeLimitBelowTheNames", [] {}, "Stream write error", "Stream write error.\n",
     NewFileSize(OldNames, NewName) - 1},
    // Names are shorter than dates: name.txt's new bytes are written, date.txt's are not.
    {"FileSizeLimitBelowTheDates", [] {}, "Stream write error", "Stream write error.\n",
     NewFileSize(OldNames, NewName)},
    {"DeviceFull", [] { test::FillDevice("."); }, "Stream write error", "Stream write error.\n",
     std::nullopt, true},
};

class SaveFaultTest : public ::testing::TestWithParam<std::tuple<SaveFault, Driver>> {
protected:
    void SetUp() override { ReadShortDateFormat(); } // the C locale's, as the program's below
};

std::string NewDateText() {
    return FormatDateText(test::Day(1990, 1, 2), CurrentShortDateFormat(), YearDigits::Four);
}

// The old lists, the fault, then one person added: the failure is the one expected, and nothing
// changed, whichever file the fault struck.
void AddUnderFault(const SaveFault& fault, Driver driver, const fs::path& folder) {
    WriteBytes("name.txt", std::string(OldNames.Text()));
    WriteBytes("date.txt", std::string(OldDates.Text()));
    fault.setup();
    const Snapshot expected = TakeSnapshot(folder);

    if (driver == Driver::Core) {
        const test::ChildEnd end = test::RunInChild(
            [&] {
                PeopleLists lists(OldNames, OldDates);
                return testing::Value([&] { lists.AddPerson(NewName, test::Day(1990, 1, 2)); },
                                      test::FailsWith<EKeldoraError>(fault.coreMessage))
                           ? 0
                           : 1;
            },
            {.unprivileged = true, .maxFileBytes = fault.maxFileBytes});
        EXPECT_TRUE(end.Exited(0)) << "exit " << end.exitStatus << ", signal " << end.signal;
    } else {
        const fs::path cli = test::CliProgram();
        const test::ProgramRun run =
            test::RunProgram(cli, {"add", NewName, NewDateArgument},
                             {.unprivileged = true, .maxFileBytes = fault.maxFileBytes});
        EXPECT_TRUE(run.end.Exited(1))
            << "exit " << run.end.exitStatus << ", signal " << run.end.signal << ", " << run.err;
        EXPECT_EQ(run.err, fault.cliMessage);
        EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(TakeSnapshot(folder), expected);
}

// Runs one add of the new person by the driver, as the unprivileged user in the current folder;
// true when it succeeded.
bool Add(Driver driver) {
    if (driver == Driver::Core) {
        return test::RunInChild(
                   [] {
                       PeopleLists lists;
                       lists.LoadPeopleLists();
                       lists.AddPerson(NewName, test::Day(1990, 1, 2));
                       return 0;
                   },
                   {.unprivileged = true})
            .Exited(0);
    }
    const test::ProgramRun run = test::RunProgram(
        test::CliProgram(), {"add", NewName, NewDateArgument}, {.unprivileged = true});
    EXPECT_EQ(run.err, "");
    return run.end.Exited(0);
}

TEST_P(SaveFaultTest, KeepsEveryOldByteAndReportsTheFault) {
    const auto& [fault, driver] = GetParam();
    if (!fault.fullDevice) {
        test::TempFolder folder;
        AddUnderFault(fault, driver, folder.Path());
        return;
    }
    test::TempFolder folder;
    test::SmallDevice device(64 * 1024);
    if (!device.Available())
        GTEST_SKIP() << device.Reason();
    fs::current_path(device.Path());
    AddUnderFault(fault, driver, device.Path());
}

class SymlinkTest : public ::testing::TestWithParam<Driver> {
protected:
    void SetUp() override { ReadShortDateFormat(); }
    test::TempFolder folder;
};

// The lists kept elsewhere, reached through a relative and an absolute link: saving replaces the
// files the links point to, keeps their permissions and the links themselves.
TEST_P(SymlinkTest, SavingWritesThroughTheLinkAndKeepsIt) {
    fs::create_directories("elsewhere/lists");
    WriteBytes("elsewhere/lists/name.txt", std::string(OldNames.Text()));
    WriteBytes("elsewhere/lists/date.txt", std::string(OldDates.Text()));
    fs::permissions("elsewhere/lists/name.txt",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::permissions("elsewhere/lists/date.txt", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink("elsewhere/lists/name.txt", "name.txt");
    const fs::path absoluteDates = folder.Path() / "elsewhere/lists/date.txt";
    fs::create_symlink(absoluteDates, "date.txt");
    Snapshot expected = TakeSnapshot(folder.Path());

    ASSERT_TRUE(Add(GetParam()));

    EntryList names = OldNames, dates = OldDates;
    names.push_back(NewName);
    dates.push_back(NewDateText());
    expected["elsewhere/lists/name.txt"] = "file 0640 " + std::string(names.Text());
    expected["elsewhere/lists/date.txt"] = "file 0600 " + std::string(dates.Text());
    EXPECT_EQ(TakeSnapshot(folder.Path()), expected);
}

std::string DriverName(const ::testing::TestParamInfo<Driver>& driver) {
    return driver.param == Driver::Core ? "Core" : "Cli";
}

INSTANTIATE_TEST_SUITE_P(Drivers, SymlinkTest, ::testing::Values(Driver::Core, Driver::Cli),
                         DriverName);

std::string CaseName(const ::testing::TestParamInfo<SaveFaultTest::ParamType>& info) {
    return std::string(std::get<0>(info.param).name) +
           (std::get<1>(info.param) == Driver::Core ? "_Core" : "_Cli");
}

INSTANTIATE_TEST_SUITE_P(Faults, SaveFaultTest,
                         ::testing::Combine(::testing::ValuesIn(SaveFaults),
                                            ::testing::Values(Driver::Core, Driver::Cli)),
                         CaseName);

} // namespace
} // namespace keldora
