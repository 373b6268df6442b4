// People listed again, found as a calendar's UIDs need them: the same name and date, in order.
#include "RepeatedPeople.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace keldora::test {
namespace {

using namespace std::chrono;

struct Listed {
    std::string name;
    year_month_day date;
};

std::vector<std::pair<std::size_t, std::size_t>> Repeats(const std::vector<Listed>& people) {
    std::vector<std::pair<std::size_t, std::size_t>> found;
    const auto read = [&](std::span<const std::size_t> positions, std::span<ListedPerson> listed) {
        for (std::size_t i = 0; i < listed.size(); ++i)
            listed[i] = {people.at(positions[i]).name, people.at(positions[i]).date};
    };
    for (const RepeatedPerson& repeated : FindRepeatedPeople(people.size(), read, read))
        found.emplace_back(repeated.position, repeated.occurrence);
    return found;
}

TEST(RepeatedPeopleTest, TheSameNameAndDateAgainCountsOn) {
    const year_month_day day = 1990y / March / 1;
    const year_month_day none{}; // a date that did not read
    const std::vector<Listed> people = {{"Anna", day},
                                        {"Boris", day},
                                        {"Anna", day},
                                        {"Anna", 1990y / March / 2},
                                        {"anna", day},
                                        {"Anna", day},
                                        {"", day},
                                        {"", day},
                                        {"Carl", none},
                                        {"Carl", none},
                                        {"Anna ", day},
                                        {"Boris", day},
                                        {"Leap", 1988y / February / 29},
                                        {"Leap", 1988y / February / 29}};
    EXPECT_EQ(Repeats(people), (std::vector<std::pair<std::size_t, std::size_t>>{
                                   {2, 2}, {5, 3}, {7, 2}, {11, 2}, {13, 2}}));
    EXPECT_TRUE(Repeats({}).empty());
}

TEST(RepeatedPeopleTest, ALongListOnEveryCoreFindsWhatAMapCounts) {
    // Enough people for many pieces and every part; names (of many lengths) and days repeat at
    // different rates, so that runs cross the pieces, and every fifth entry is one person again,
    // more than any part holds by chance.
    std::vector<Listed> people;
    for (std::size_t i = 0; i < 200000; ++i)
        people.push_back(
            {std::string(i % 997 % 13, '~') + "Name " + std::to_string(i % 997),
             year_month_day(sys_days(days(static_cast<int>(i % 11)))) + years(i % 3 == 0 ? 0 : 1)});
    for (std::size_t i = 0; i < people.size(); i += 5)
        people[i] = {"Again", 2000y / January / 1};
    people[4711].date = year_month_day{};
    std::map<std::pair<std::string, int>, std::size_t> seen;
    std::vector<std::pair<std::size_t, std::size_t>> expected;
    for (std::size_t i = 0; i < people.size(); ++i) {
        if (!people[i].date.ok())
            continue;
        const int day = static_cast<int>(sys_days(people[i].date).time_since_epoch().count());
        if (const std::size_t occurrence = ++seen[{people[i].name, day}]; occurrence > 1)
            expected.emplace_back(i, occurrence);
    }
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(Repeats(people), expected);
}

TEST(RepeatedPeopleTest, AFailedReadIsThrownOnceEveryThreadHasStopped) {
    // Long enough for every core; the first reading fails in a late stretch, or the second
    // reading of those that may repeat fails. Either is thrown, and no thread waits for ever.
    const std::size_t count = 300000;
    const year_month_day day = 1990y / March / 1;
    const auto read = [&](std::span<const std::size_t> positions, std::span<ListedPerson> listed,
                          bool firstFails) {
        for (std::size_t i = 0; i < listed.size(); ++i) {
            if (firstFails && positions[i] == count - 10)
                throw std::runtime_error("unreadable");
            listed[i] = {positions[i] % 2 == 0 ? "Even" : "Odd", day};
        }
    };
    for (const bool firstFails : {true, false}) {
        SCOPED_TRACE(firstFails ? "the first reading" : "the second reading");
        EXPECT_THROW(
            FindRepeatedPeople(
                count,
                [&](std::span<const std::size_t> positions, std::span<ListedPerson> listed) {
                    read(positions, listed, firstFails);
                },
                [&](std::span<const std::size_t>, std::span<ListedPerson>) {
                    if (!firstFails)
                        throw std::runtime_error("unreadable");
                }),
            std::runtime_error);
    }
}

} // namespace
} // namespace keldora::test
