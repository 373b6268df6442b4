// The percentages keldora-cli shows are the core's for the same day offsets, over the whole range
// of dates.
#include "CliRun.h"
#include "Compatibility.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace keldora::test {
namespace {

using namespace std::chrono;

// Each line is parsed as a JSON document of its own, so an empty or broken line throws and fails
// the test. The newline that ends the last line adds no extra entry, as getline finds nothing
// after it.
std::vector<nlohmann::json> JsonLines(const std::string& text) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(nlohmann::json::parse(line));
    return lines;
}

// Runs compat --json for main against the others and checks every line against the core.
void ExpectCoreAgrees(sys_days main, const std::vector<sys_days>& others) {
    TempFolder folder;
    std::vector<std::string> arguments{"compat", "--json", test::IsoDateText(main)};
    for (const sys_days other : others)
        arguments.push_back(test::IsoDateText(other));
    const CliResult result = RunCli(folder.Path(), arguments);
    // A failed ASSERT leaves only this function, which has to return void for that; the test that
    // called it goes on with its next call.
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const std::vector<nlohmann::json> lines = JsonLines(result.out);
    // Output lines carry no check of the date they belong to, so they are matched to the arguments
    // by position, and the counts must agree before others is indexed.
    ASSERT_EQ(lines.size(), others.size());
    for (std::size_t i = 0; i < others.size(); ++i) {
        const nlohmann::json& line = lines[i];
        // Signed days from main to the other: with LastDay as main and FirstDay as the other it is
        // -3652058.
        const std::int64_t offset = (others[i] - main).count();
        SCOPED_TRACE(line.dump());
        EXPECT_EQ(line.at("offset").get<std::int64_t>(), offset);
        const auto percentage = [&](Cycle cycle) {
            return CompatibilityPercentage(static_cast<double>(offset), cycle);
        };
        EXPECT_EQ(line.at("physical").get<int>(), percentage(Cycle::Physical));
        EXPECT_EQ(line.at("emotional").get<int>(), percentage(Cycle::Emotional));
        EXPECT_EQ(line.at("intellectual").get<int>(), percentage(Cycle::Intellectual));
        // Compared without a tolerance, so the mean in the JSON must parse back to the very same
        // double: 92, 92 and 94 give 278 / 3.0.
        EXPECT_EQ(line.at("mean").get<double>(),
                  (percentage(Cycle::Physical) + percentage(Cycle::Emotional) +
                   percentage(Cycle::Intellectual)) /
                      3.0);
    }
}

constexpr sys_days FirstDay{year{1} / January / 1};
constexpr sys_days LastDay{year{9999} / December / 31};

TEST(CliPercentageTest, KnownOffsetsGiveTheKnownPercentages) {
    struct Known {
        int offset;
        int physical, emotional, intellectual;
    };
    // Figures written out instead of asked of the core, so a mistake that the core and the program
    // share still shows. The rows for 1 and -1, 12 and -12, 365 and -365 require that the sign of
    // the offset makes no difference.
    const Known known[] = {{0, 100, 100, 100}, {1, 92, 92, 94},     {-1, 92, 92, 94},
                           {12, 2, 16, 28},    {-12, 2, 16, 28},    {14, 18, 2, 16},
                           {17, 44, 20, 2},    {33, 22, 68, 100},   {71, 100, 0, 72},
                           {83, 0, 84, 0},     {365, 18, 68, 98},   {-365, 18, 68, 98},
                           {366, 10, 74, 92},  {-1562, 86, 88, 80}, {2369, 100, 34, 12}};
    // The offsets count from this day: 12 becomes 2000-01-13 and -12 becomes 1999-12-20.
    const sys_days main{year{2000} / January / 1};
    TempFolder folder;
    std::vector<std::string> arguments{"compat", "--json", test::IsoDateText(main)};
    for (const Known& k : known)
        arguments.push_back(test::IsoDateText(main + days{k.offset}));
    const CliResult result = RunCli(folder.Path(), arguments);
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const std::vector<nlohmann::json> lines = JsonLines(result.out);
    ASSERT_EQ(lines.size(), std::size(known));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i].dump());
        EXPECT_EQ(lines[i].at("offset").get<int>(), known[i].offset);
        EXPECT_EQ(lines[i].at("physical").get<int>(), known[i].physical);
        EXPECT_EQ(lines[i].at("emotional").get<int>(), known[i].emotional);
        EXPECT_EQ(lines[i].at("intellectual").get<int>(), known[i].intellectual);
    }
}

TEST(CliPercentageTest, AgreesWithTheCoreAtTheEndsOfTheRange) {
    // The whole range spans 3652058 days, so a step of 2369000 from its start, or of 2843000 back
    // from its end, still lands inside it.
    ExpectCoreAgrees(FirstDay, {LastDay, LastDay - days{1}, FirstDay + days{2369 * 1000}});
    ExpectCoreAgrees(LastDay, {FirstDay, FirstDay + days{1}, LastDay - days{2843 * 1000}});
}

// Dates spread over the whole range, against main persons at both ends and in between: offsets
// of every size and sign, and every remainder of the cycles many times over.
TEST(CliPercentageTest, AgreesWithTheCoreOverRandomDates) {
    // The seed is fixed so that a failure can be repeated. One generator serves all twelve runs,
    // which therefore go on through its sequence instead of testing the same dates again.
    std::mt19937 random(20240501);
    // Both bounds can be drawn, so LastDay itself may come up.
    std::uniform_int_distribution<int> anyDay(0, (LastDay - FirstDay).count());
    for (const sys_days main : {FirstDay, sys_days{year{1990} / March / 1}, LastDay}) {
        for (int run = 0; run < 4; ++run) {
            std::vector<sys_days> others;
            for (int i = 0; i < 250; ++i)
                others.push_back(FirstDay + days{anyDay(random)});
            ExpectCoreAgrees(main, others);
        }
    }
}

} // namespace
} // namespace keldora::test
