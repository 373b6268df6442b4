// Programs killed at random points while they save a large list, many times over: after every
// kill, once the next program has finished or undone the cut-off save, both files hold the lists
// of one save, whole, and nothing else is left beside them.
#include "DateText.h"
#include "PeopleLists.h"
#include "ReliabilitySupport.h"
#include "SafeSave.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <thread>
#include <vector>

namespace keldora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// Lists big enough that a save takes a while (a few megabytes each). The first entry names the
// generation, so that every save writes other bytes; the rest is the same body in every
// generation, so that the test can build what a file must hold quickly after each kill.
constexpr int EntriesPerList = 120'000;

std::string Header(int generation, const char* kind) {
    return std::string(kind) + " list of generation " + std::to_string(generation);
}

EntryList Body(const char* kind) {
    EntryList list;
    list.reserve(EntriesPerList);
    char line[64];
    for (int i = 1; i < EntriesPerList; ++i) {
        std::snprintf(line, sizeof line, "%s on line %d", kind, i);
        list.push_back(line);
    }
    return list;
}

// Where each line of body ends, past its CR LF.
std::vector<std::size_t> LineEnds(const EntryList& body) {
    std::vector<std::size_t> ends;
    std::size_t end = 0;
    for (const std::string_view entry : body)
        ends.push_back(end += entry.size() + 2);
    return ends;
}

// The header, then the body: built from the body's text and line ends as they are, since
// appending its entries one at a time takes longer than a save in a sanitized build, and the
// kills would then strike before the saves.
EntryList WithHeader(const std::string& header, const std::string& body,
                     const std::vector<std::size_t>& bodyEnds) {
    const std::size_t headerLine = header.size() + 2;
    std::vector<ListLineEnd> ends(bodyEnds.size() + 1, static_cast<ListLineEnd>(headerLine));
    std::transform(bodyEnds.begin(), bodyEnds.end(), ends.begin() + 1,
                   [&](std::size_t end) { return static_cast<ListLineEnd>(end + headerLine); });
    const std::string text = header + "\r\n" + body;
    return EntryList(ListText(text.data(), text.size()), ListLineEnds(ends.data(), ends.size()));
}

struct Lists {
    PeopleLists lists{Body("name"), Body("date")};
    std::string nameBody = std::string(lists.nameList.Text());
    std::string dateBody = std::string(lists.dateList.Text());
    std::vector<std::size_t> nameEnds = LineEnds(lists.nameList);
    std::vector<std::size_t> dateEnds = LineEnds(lists.dateList);

    void Save(int generation) {
        const PeopleLists saved(WithHeader(Header(generation, "name"), nameBody, nameEnds),
                                WithHeader(Header(generation, "date"), dateBody, dateEnds));
        saved.SavePeopleLists();
    }

    // The generation whose list the file holds whole, or -1 for anything else.
    int GenerationOf(const char* fileName, const char* kind) const {
        const std::string bytes = test::ReadBytes(fileName);
        const std::string& body = std::string(kind) == "name" ? nameBody : dateBody;
        int generation = -1;
        const std::string format = std::string(kind) + " list of generation %d";
        if (std::sscanf(bytes.c_str(), format.c_str(), &generation) != 1)
            return -1;
        const std::string header = Header(generation, kind) + "\r\n";
        return bytes.size() == header.size() + body.size() && bytes.starts_with(header) &&
                       bytes.ends_with(body)
                   ? generation
                   : -1;
    }
};

// Saves one generation after the other, from first on, reporting each finished save on fd.
[[noreturn]] void SaveGenerations(Lists& lists, int first, int fd) {
    for (int generation = first;; ++generation) {
        lists.Save(generation);
        if (::write(fd, &generation, sizeof generation) != sizeof generation)
            std::_Exit(1);
    }
}

TEST(KilledWhileSaving, EachFileIsWhollyOldOrWhollyNew_Core) {
    test::TempFolder folder;
    Lists lists;
    // How long one save takes here, so that the kills spread over whole saves.
    const auto start = steady_clock::now();
    lists.Save(0);
    const auto saveTime = duration_cast<microseconds>(steady_clock::now() - start);

    std::mt19937 random(20240501);
    std::uniform_int_distribution<long> delay(0, 2 * saveTime.count());
    constexpr int Kills = 120;
    int kills = 0, midSave = 0, betweenFiles = 0;
    std::size_t leftovers = 0;
    int held = 0; // the generation the files hold
    for (int k = 0; k < Kills; ++k) {
        const int first = held + 1;
        int reports[2];
        ASSERT_EQ(::pipe(reports), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(reports[0]);
            test::BecomeUnprivileged(folder.Path());
            SaveGenerations(lists, first, reports[1]);
        }
        ::close(reports[1]);
        std::this_thread::sleep_for(microseconds(delay(random)));
        ::kill(child, SIGKILL);
        const test::ChildEnd end = test::WaitForChild(child);
        ASSERT_EQ(end.signal, SIGKILL) << "the saving child ended on its own: " << end.exitStatus;
        ++kills;
        int finished = -1;
        for (int generation; ::read(reports[0], &generation, sizeof generation) ==
                             static_cast<ssize_t>(sizeof generation);)
            finished = generation;
        ::close(reports[0]);

        // What the kill left: perhaps a file of the save beside the lists, perhaps name.txt of
        // one save and date.txt of another. The next program that opens the lists finishes or
        // undoes the save: then the pair is as it was after the last finished save (or before,
        // when none finished), or as the next save makes it.
        const int old = finished >= 0 ? finished : held;
        const int next = finished >= 0 ? finished + 1 : first;
        betweenFiles +=
            lists.GenerationOf("name.txt", "name") != lists.GenerationOf("date.txt", "date");
        const std::size_t left = test::FolderFiles(".").size() - 2;
        midSave += left > 0;
        leftovers += left;
        const test::ChildEnd recovered = test::RunInChild(
            [] {
                PeopleLists().LoadPeopleLists();
                return 0;
            },
            {.unprivileged = true});
        ASSERT_TRUE(recovered.Exited(0)) << "kill " << k << ": recovery failed";
        const int names = lists.GenerationOf("name.txt", "name");
        const int dates = lists.GenerationOf("date.txt", "date");
        ASSERT_TRUE(names == dates && (names == old || names == next))
            << "kill " << k << ": name.txt holds generation " << names << ", date.txt " << dates
            << "; before the next save they held " << old;
        ASSERT_EQ(test::FolderListing("."), "date.txt\nname.txt\n") << "kill " << k;
        held = names;
    }
    std::printf("%d kills, one save %lld us: %d mid-save (a file of the save left), %d between "
                "name.txt and date.txt, %zu files of saves left in all; none after recovery\n",
                kills, static_cast<long long>(saveTime.count()), midSave, betweenFiles, leftovers);
    // The kills must have struck saves at work, or the test proved nothing.
    EXPECT_GT(midSave, 0);
    EXPECT_GT(midSave + betweenFiles, Kills / 10);
}

// The command-line program killed at random moments of `add` or of `remove` runs on a large
// list, each kill followed by `list`, which finds an interrupted save and finishes or undoes it:
// then both files hold the old pairs or both the new ones, byte for byte, and nothing else is
// left in the folder. Smaller lists than the core's, since each kill is followed by a whole
// `list`; 150 kills for each command, the two in parallel.
class KilledCommandTest : public ::testing::TestWithParam<const char*> {};

TEST_P(KilledCommandTest, TheNextCommandFindsTheOldPairsOrTheNewOnes) {
    const bool adds = std::string(GetParam()) == "add";
    const fs::path cli = test::CliProgram();
    test::TempFolder folder;
    ReadShortDateFormat(); // the C locale's, as the program's
    const std::string dateLine =
        FormatDateText(test::Day(1990, 1, 2), CurrentShortDateFormat(), YearDigits::Four) + "\r\n";
    {
        std::string names, dates;
        char line[64];
        for (int i = 0; i < 10'000; ++i) {
            std::snprintf(line, sizeof line, "Person %d\r\n", i);
            names += line;
            std::snprintf(line, sizeof line, "%02d/%02d/%d\r\n", i % 12 + 1, i % 28 + 1,
                          1900 + i % 120);
            dates += line;
        }
        test::WriteBytes("name.txt", names);
        test::WriteBytes("date.txt", dates);
    }
    const auto dropFirstLine = [](const std::string& bytes) {
        return bytes.substr(bytes.find("\r\n") + 2);
    };
    // Each add adds a person of its own; each remove takes the first one out.
    const auto start = [&](int k) {
        return test::StartProgram(
            cli,
            adds ? std::vector<std::string>{"add", "Added " + std::to_string(k), "1990-01-02"}
                 : std::vector<std::string>{"remove", "--position", "0"},
            {.unprivileged = true});
    };
    const auto saveBegun = [&] {
        for (const auto& entry : fs::directory_iterator(folder.Path()))
            if (entry.path().filename().string().starts_with("."))
                return true;
        return false;
    };
    // How long a run takes here, and the part of it from the save's first file on: the average
    // of a few runs.
    microseconds runTime{0}, saveTime{0};
    constexpr int Trials = 4;
    for (int k = 0; k < Trials; ++k) {
        const auto runStart = steady_clock::now();
        std::optional<steady_clock::time_point> begun;
        const pid_t child = start(k);
        for (int status = 0; ::waitpid(child, &status, WNOHANG) != child;) {
            if (!begun && saveBegun())
                begun = steady_clock::now();
            std::this_thread::sleep_for(microseconds(50));
        }
        const auto runEnd = steady_clock::now();
        runTime += duration_cast<microseconds>(runEnd - runStart) / Trials;
        saveTime += duration_cast<microseconds>(runEnd - begun.value_or(runEnd)) / Trials;
    }

    // Half of the runs killed at any moment (start-up, load, save), half once the save has begun
    // (a hidden file is there), at any moment of the rest of the run; until 300 kills struck.
    std::mt19937 random(20240502);
    constexpr int Kills = 150;
    int runs = 0, midSave = 0, betweenFiles = 0, old = 0;
    for (int kills = 0; kills < Kills; ++runs) {
        const std::string oldNames = test::ReadBytes("name.txt");
        const std::string oldDates = test::ReadBytes("date.txt");
        const std::string newNames =
            adds ? oldNames + "Added " + std::to_string(runs) + "\r\n" : dropFirstLine(oldNames);
        const std::string newDates = adds ? oldDates + dateLine : dropFirstLine(oldDates);
        const auto runStart = steady_clock::now();
        const pid_t child = start(runs);
        microseconds delay = runTime;
        if (runs % 2 == 1) {
            while (!saveBegun() && steady_clock::now() < runStart + 3 * runTime)
                std::this_thread::sleep_for(microseconds(50));
            delay = saveTime;
        }
        std::uniform_int_distribution<long> within(0, static_cast<long>(delay.count()));
        std::this_thread::sleep_for(microseconds(within(random)));
        ::kill(child, SIGKILL);
        const test::ChildEnd end = test::WaitForChild(child);
        if (end.signal != SIGKILL) {
            ASSERT_TRUE(end.Exited(0)) << "run " << runs << " failed: " << end.exitStatus;
            ASSERT_EQ(test::ReadBytes("name.txt"), newNames) << "run " << runs;
            ASSERT_EQ(test::ReadBytes("date.txt"), newDates) << "run " << runs;
            ASSERT_EQ(test::FolderListing("."), "date.txt\nname.txt\n") << "run " << runs;
            // Runs are quicker now than when they were timed (the machine's load changes).
            (runs % 2 == 1 ? saveTime : runTime) = delay * 9 / 10;
            continue;
        }
        ++kills;
        betweenFiles +=
            (test::ReadBytes("name.txt") == newNames) != (test::ReadBytes("date.txt") == newDates);
        midSave += test::FolderListing(".") != "date.txt\nname.txt\n";

        const test::ProgramRun next =
            test::RunProgram(cli, {"list"}, {.unprivileged = true, .stdoutPath = "/dev/null"});
        ASSERT_TRUE(next.end.Exited(0)) << "list after run " << runs << ": " << next.err;
        const std::string names = test::ReadBytes("name.txt");
        const std::string dates = test::ReadBytes("date.txt");
        const auto side = [](const std::string& bytes, const std::string& before,
                             const std::string& after) {
            return bytes == before ? "old" : bytes == after ? "new" : "neither";
        };
        ASSERT_TRUE((names == oldNames && dates == oldDates) ||
                    (names == newNames && dates == newDates))
            << "run " << runs << ": name.txt is " << side(names, oldNames, newNames)
            << ", date.txt " << side(dates, oldDates, newDates);
        ASSERT_EQ(test::FolderListing("."), "date.txt\nname.txt\n") << "run " << runs;
        old += names == oldNames;
    }
    std::printf("%d runs of %s, killed at last within %lld us of the start or %lld us "
                "of the save's first file: %d ended before their kill; of the %d killed, %d left "
                "a file beside the "
                "lists and %d name.txt and date.txt from two saves; after list, %d held the old "
                "pairs and %d the new\n",
                runs, GetParam(), static_cast<long long>(runTime.count()),
                static_cast<long long>(saveTime.count()), runs - Kills, Kills, midSave,
                betweenFiles, old, Kills - old);
    // The kills must have struck saves at work, or the test proved nothing.
    EXPECT_GT(midSave, 0);
}

INSTANTIATE_TEST_SUITE_P(Commands, KilledCommandTest, ::testing::Values("add", "remove"),
                         [](const auto& command) { return std::string(command.param); });

// Whether the writer has opened the folder, which it does only to take the lists' lock: it is
// then waiting for the lock or holding it. False when it has not within a long while.
bool AtTheLock(pid_t writer, const fs::path& folder) {
    const fs::path descriptors = "/proc/" + std::to_string(writer) + "/fd";
    const auto giveUp = steady_clock::now() + seconds(20);
    while (steady_clock::now() < giveUp) {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(descriptors, error))
            if (fs::read_symlink(entry.path(), error) == folder)
                return true;
        std::this_thread::sleep_for(milliseconds(5));
    }
    return false;
}

// A save killed while another writer waits for the lock: the kernel drops the killed one's lock,
// the waiter goes on, and its save removes what the killed one left. A writer killed while it
// waits changes nothing.
TEST(KilledWhileSaving, AWaitingWriterGoesOnWhenTheHolderIsKilled) {
    const fs::path cli = test::CliProgram();
    test::TempFolder folder;
    const fs::path here = fs::canonical(folder.Path());
    test::WriteBytes("name.txt", "Anna\r\n");
    test::WriteBytes("date.txt", "01/02/1990\r\n");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        test::DieWithParent();
        const ListsLock lock;
        // Half of a save's temporary file, as a save killed mid-write leaves it.
        std::string temporary = ".name.txt.tmp-XXXXXX";
        const int fd = ::mkostemp(temporary.data(), 0);
        if (fd < 0 || ::write(fd, "Anna\r\nBo", 8) != 8 || ::write(ready[1], "!", 1) != 1)
            std::_Exit(1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char signal = 0;
    ASSERT_EQ(::read(ready[0], &signal, 1), 1);
    ::close(ready[0]);
    // As this process's user: the killed save's temporary is then the waiter's to remove.
    const test::ProgramOptions sameUser;

    const pid_t killedWaiting = test::StartProgram(cli, {"add", "Killed", "1990-01-03"}, sameUser);
    ASSERT_TRUE(AtTheLock(killedWaiting, here));
    ::kill(killedWaiting, SIGKILL);
    EXPECT_EQ(test::WaitForChild(killedWaiting).signal, SIGKILL);
    EXPECT_EQ(test::ReadBytes("name.txt"), "Anna\r\n");

    const pid_t waiting = test::StartProgram(cli, {"add", "Boris", "1990-01-04"}, sameUser);
    ASSERT_TRUE(AtTheLock(waiting, here));
    ::kill(holder, SIGKILL);
    EXPECT_EQ(test::WaitForChild(holder).signal, SIGKILL);
    EXPECT_TRUE(test::WaitForChild(waiting).Exited(0));
    EXPECT_EQ(test::ReadBytes("name.txt"), "Anna\r\nBoris\r\n");
    EXPECT_EQ(test::ReadBytes("date.txt"), "01/02/1990\r\n01/04/1990\r\n");
    EXPECT_EQ(test::FolderListing("."), "date.txt\nname.txt\n");
}

} // namespace
} // namespace keldora
