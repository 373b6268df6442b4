// The list commands started all at once with adds: each waits for the lists' lock and changes the
// lists as the others left them, so that no change is lost or made against a stale list.
#include "DateText.h"
#include "PeopleLists.h"
#include "ReliabilitySupport.h"
#include "ShortDateFormat.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace keldora {
namespace {

namespace fs = std::filesystem;

// A distinct date for each number, as a date text of the C locale and as YYYY-MM-DD.
std::string DateTextOf(int number) {
    return FormatDateText(test::Day(1960, 1, 1) + number, CurrentShortDateFormat(),
                          YearDigits::Four);
}
std::string IsoDateOf(int number) {
    return test::IsoDateText(std::chrono::sys_days(std::chrono::year(1960) / 1 / 1) +
                             std::chrono::days(number));
}

TEST(ListCommandWriters, RemoveRenameRedateImportAndAddAtOnceLoseNothing) {
    const fs::path cli = test::CliProgram();
    test::TempFolder folder;
    ReadShortDateFormat(); // the C locale's, as the programs'
    constexpr int Listed = 30, Adds = 20, Imported = 20;
    std::string names, dates, cards;
    for (int i = 0; i < Listed; ++i) {
        names += "Listed " + std::to_string(i) + "\r\n";
        dates += DateTextOf(i) + "\r\n";
    }
    for (int i = 0; i < Imported; ++i)
        cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Imported " + std::to_string(i) +
                 "\r\nBDAY:" + IsoDateOf(100 + i) + "\r\nEND:VCARD\r\n";
    test::WriteBytes("name.txt", names);
    test::WriteBytes("date.txt", dates);
    test::WriteBytes("cards.vcf", cards);

    // Listed 0 to 9 go, 10 to 19 are renamed, 20 to 29 get a new date; adds and an import
    // meanwhile. The expected list, by name: the number of its date.
    std::map<std::string, int> expected;
    std::vector<std::vector<std::string>> commands;
    for (int i = 0; i < Listed; ++i) {
        const std::string name = "Listed " + std::to_string(i);
        if (i < 10) {
            commands.push_back({"remove", name});
        } else if (i < 20) {
            commands.push_back({"rename", name, "Renamed " + std::to_string(i)});
            expected["Renamed " + std::to_string(i)] = i;
        } else {
            commands.push_back({"redate", name, IsoDateOf(200 + i)});
            expected[name] = 200 + i;
        }
    }
    for (int i = 0; i < Adds; ++i) {
        commands.push_back({"add", "Added " + std::to_string(i), IsoDateOf(300 + i)});
        expected["Added " + std::to_string(i)] = 300 + i;
    }
    commands.push_back({"import", "cards.vcf"});
    for (int i = 0; i < Imported; ++i)
        expected["Imported " + std::to_string(i)] = 100 + i;

    // As this process's user: unprivileged, each would hand the folder over while others save.
    const test::ProgramOptions asRoot;
    std::vector<pid_t> started;
    for (const auto& command : commands)
        started.push_back(test::StartProgram(cli, command, asRoot));
    int failed = 0;
    for (const pid_t each : started)
        failed += !test::WaitForChild(each).Exited(0);
    EXPECT_EQ(failed, 0);

    PeopleLists lists;
    lists.LoadPeopleLists();
    ASSERT_EQ(lists.nameList.size(), lists.dateList.size());
    std::map<std::string, int> seen;
    for (std::size_t i = 0; i < lists.nameList.size(); ++i) {
        const std::string name(lists.nameList[i]);
        ++seen[name];
        const auto wanted = expected.find(name);
        if (wanted == expected.end())
            ADD_FAILURE() << "'" << name << "' should not be listed";
        else
            EXPECT_EQ(lists.dateList[i], DateTextOf(wanted->second)) << name;
    }
    for (const auto& [name, number] : expected)
        EXPECT_EQ(seen[name], 1) << name;
}

} // namespace
} // namespace keldora
