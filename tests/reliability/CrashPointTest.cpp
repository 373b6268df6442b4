// Every writer of the lists killed at each of its calls on the lists' folder in turn, from the
// first until it completes: after each crash the next command finds the old pairs or the new
// ones, byte for byte, never a name beside another person's date, and nothing left behind.
// And a crashed save whose file another program changed afterwards is left alone; a save whose
// last flush fails is not reported as failed.
#include "ReliabilitySupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace keldora {
namespace {

namespace fs = std::filesystem;

const std::string Names = "Anna\r\nBoris\r\nVera\r\n";
const std::string Dates = "05/26/1989\r\n03/06/1989\r\n12/01/1990\r\n";
const std::string People = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Dora Lind\r\nBDAY:19920715\r\n"
                           "END:VCARD\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nFN:Emil\r\n"
                           "BDAY:1988-02-29\r\nEND:VCARD\r\n";

struct Writer {
    const char* name;
    std::vector<std::string> args; // of keldora-cli; none for the window's Add name
    std::string names = Names;     // the lists before
    std::string dates = Dates;
    std::map<std::string, std::string> others{}; // further files it reads, in the folder
};

void PrintTo(const Writer& writer, std::ostream* out) {
    *out << writer.name;
}

const Writer Writers[] = {
    {"Add", {"add", "Clara", "1990-01-02"}},
    {"Remove", {"remove", "--position", "0"}},
    {"Rename", {"rename", "--position", "1", "Borislav"}},
    {"Redate", {"redate", "--position", "1", "1991-03-02"}},
    {"Import", {"import", "people.vcf"}, Names, Dates, {{"people.vcf", People}}},
    // A byte-order mark and empty lines at the end, which repair drops.
    {"Repair", {"repair"}, "\xEF\xBB\xBF" + Names + "\r\n", Dates + "\r\n"},
    {"WindowAddName", {}},
};

// The two lists as the files hold them.
struct Pair {
    std::string names;
    std::string dates;
    bool operator==(const Pair&) const = default;
};

Pair ReadPair() {
    return {test::ReadBytes("name.txt"), test::ReadBytes("date.txt")};
}

const char* Side(const std::string& bytes, const std::string& before, const std::string& after) {
    return bytes == before ? "old" : bytes == after ? "new" : "neither old nor new";
}

// A hidden file of the save's own that is not one of its temporary files: the commit record.
bool IsRecord(const std::string& fileName) {
    return fileName.starts_with(".") && fileName.find(".tmp-") == std::string::npos;
}

// Runs the writer in the current folder, with the fault when one is given.
test::ProgramRun RunWriter(const Writer& writer, const std::optional<test::CallFault>& fault) {
    test::ProgramOptions options;
    options.environment.push_back("QT_QPA_PLATFORM=offscreen");
    if (fault)
        for (std::string& setting : test::FaultEnvironment(*fault))
            options.environment.push_back(std::move(setting));
    return writer.args.empty() ? test::RunProgram(KELDORA_ADD_NAME_PROGRAM, {}, options)
                               : test::RunProgram(test::CliProgram(), writer.args, options);
}

test::CallFault CrashAt(long at) {
    return {.at = at, .folder = fs::current_path()};
}

class CrashPointTest : public ::testing::TestWithParam<Writer> {
protected:
    // The folder as the writer starts from.
    void Restore() {
        test::EmptyFolder(folder.Path());
        const Writer& writer = GetParam();
        test::WriteBytes("name.txt", writer.names);
        test::WriteBytes("date.txt", writer.dates);
        for (const auto& [name, bytes] : writer.others)
            test::WriteBytes(name, bytes);
    }

    std::string CleanListing() const {
        std::string listing = "date.txt\nname.txt\n";
        for (const auto& [name, bytes] : GetParam().others)
            listing += name + "\n";
        return listing;
    }

    test::TempFolder folder;
};

TEST_P(CrashPointTest, TheNextCommandFindsTheOldPairsOrTheNewOnes) {
    const Writer& writer = GetParam();
    Restore();
    const Pair before = ReadPair();
    const test::ProgramRun reference = RunWriter(writer, std::nullopt);
    ASSERT_TRUE(reference.end.Exited(0)) << reference.err;
    const Pair after = ReadPair();
    ASSERT_NE(after, before);
    ASSERT_EQ(test::FolderListing("."), CleanListing());

    int crashes = 0, old = 0;
    for (long at = 1;; ++at) {
        ASSERT_LT(at, 1000) << "the writer never completed";
        Restore();
        const test::ProgramRun run = RunWriter(writer, CrashAt(at));
        if (run.end.signal != SIGKILL) {
            // The writer made fewer calls than at: it completed.
            EXPECT_TRUE(run.end.Exited(0)) << run.err;
            EXPECT_EQ(ReadPair(), after);
            EXPECT_EQ(test::FolderListing("."), CleanListing());
            break;
        }
        ++crashes;
        const test::ProgramRun next = test::RunProgram(test::CliProgram(), {"list"});
        const Pair found = ReadPair();
        const std::string listing = test::FolderListing(".");
        std::string faults;
        if (!next.end.Exited(0))
            faults += " list failed: " + next.err + ";";
        if (found != before && found != after)
            faults += std::string(" name.txt is ") + Side(found.names, before.names, after.names) +
                      ", date.txt " + Side(found.dates, before.dates, after.dates) + ";";
        if (listing != CleanListing())
            faults += " the folder holds\n" + listing;
        if (!faults.empty())
            ADD_FAILURE() << writer.name << " killed at call " << at << ":" << faults;
        old += found == before;
    }
    std::printf("%s: %d crash points; after %d the old pairs, after %d the new\n", writer.name,
                crashes, old, crashes - old);
    EXPECT_GT(crashes, 0);
}

std::string WriterName(const ::testing::TestParamInfo<Writer>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Writers, CrashPointTest, ::testing::ValuesIn(Writers), WriterName);

// An add killed at each point where its commit record is whole in the folder, then name.txt
// changed by another program: the next command may neither finish the save nor undo it over that
// change. It says so, fails, and leaves every file as it is, the record too.
TEST(CrashPointRecovery, LeavesAFileChangedSinceTheCrashAsItIs) {
    test::TempFolder folder;
    const Writer& add = Writers[0];
    const auto restore = [&] {
        test::EmptyFolder(folder.Path());
        test::WriteBytes("name.txt", add.names);
        test::WriteBytes("date.txt", add.dates);
    };
    // Where the record stands, and its size: the points where it has the size it has last are
    // the ones where it is written whole.
    std::map<long, std::size_t> recordSizes;
    for (long at = 1;; ++at) {
        ASSERT_LT(at, 1000) << "add never completed";
        restore();
        if (RunWriter(add, CrashAt(at)).end.signal != SIGKILL)
            break;
        for (const auto& [name, bytes] : test::FolderFiles("."))
            if (IsRecord(name))
                recordSizes[at] = bytes.size();
    }
    ASSERT_FALSE(recordSizes.empty()) << "no crash point of add leaves a commit record";
    const std::size_t wholeSize = recordSizes.rbegin()->second;

    int tried = 0;
    for (const auto& [at, size] : recordSizes) {
        if (size != wholeSize)
            continue;
        restore();
        ASSERT_EQ(RunWriter(add, CrashAt(at)).end.signal, SIGKILL);
        // The save flushes its files and its record at once, on threads of their own: the same
        // call may be another one in another run. Only a crash that left the record whole counts.
        bool whole = false;
        for (const auto& [name, bytes] : test::FolderFiles("."))
            whole = whole || (IsRecord(name) && bytes.size() == wholeSize);
        if (!whole)
            continue;
        ++tried;
        test::WriteBytes("name.txt", "Changed by hand\r\n" + test::ReadBytes("name.txt"));
        const auto files = test::FolderFiles(".");
        const test::ProgramRun next = test::RunProgram(test::CliProgram(), {"list"});
        EXPECT_TRUE(next.end.Exited(1)) << "killed at call " << at << ": " << next.err;
        EXPECT_NE(next.err, "") << "killed at call " << at;
        EXPECT_EQ(test::FolderFiles("."), files) << "killed at call " << at;
    }
    EXPECT_GT(tried, 0) << "no crash left a whole commit record twice";
    std::printf("%d crash points with a whole commit record in the folder\n", tried);
}

// The folder's last flush, after both files are replaced, failing: the save stands (both files
// new, nothing left), and the command says so with a warning and exit status 0, since a retry
// would add the person twice.
TEST(CommittedSave, AFailedLastFlushLeavesItStandingWithAWarning) {
    test::TempFolder folder;
    const Writer& add = Writers[0];
    const auto restore = [&] {
        test::EmptyFolder(folder.Path());
        test::WriteBytes("name.txt", add.names);
        test::WriteBytes("date.txt", add.dates);
    };
    restore();
    ASSERT_TRUE(RunWriter(add, std::nullopt).end.Exited(0));
    const Pair after = ReadPair();
    // How many flushes an add makes: the first one it does not reach ends the count.
    test::CallFault flush{.folder = fs::current_path(), .calls = {"fsync", "fdatasync"}};
    long flushes = 0;
    do {
        ASSERT_LT(flushes, 100);
        restore();
        flush.at = ++flushes;
    } while (RunWriter(add, flush).end.signal == SIGKILL);
    --flushes;
    ASSERT_GT(flushes, 0);

    restore();
    flush.at = flushes;
    flush.fail = true;
    const test::ProgramRun run = RunWriter(add, flush);
    EXPECT_TRUE(run.end.Exited(0)) << run.err;
    EXPECT_THAT(run.err, ::testing::HasSubstr("Warning: name.txt and date.txt were saved"));
    EXPECT_EQ(ReadPair(), after);
    EXPECT_EQ(test::FolderListing("."), "date.txt\nname.txt\n");
}

} // namespace
} // namespace keldora
