// Tables long enough that their rows are measured and formatted in pieces at once: the widths of
// every piece count for every row, rows come in order, and a write that fails part-way leaves
// what a table written in one go would. Check's report of a long list comes in pieces too.
#include "CliCase.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace keldora::test {
namespace {

constexpr std::size_t Count = 20'000;
constexpr std::size_t WideRanked = Count - 2; // the widest name of the ranked ones
// Past the end of the date list, and wider still: wider than the room a row is put together in,
// so that the tables it is in write every row past that room.
constexpr std::size_t NoDateText = Count - 1;

// Three dates compared with 1990-03-01 (day offset and percentages as the known cases give
// them), and a date text that does not read.
struct Kind {
    const char* dateText;
    const char* iso;
    const char* offset;
    const char* physical;
    const char* emotional;
    const char* intellectual;
    const char* mean;
};
constexpr Kind Same{"03/01/1990", "1990-03-01", "0", "100", "100", "100", "100.0"};
constexpr Kind Clara{"11/20/1985", "1985-11-20", "-1562", "86", "88", "80", "84.7"};
constexpr Kind Boris{"03/01/1991", "1991-03-01", "365", "18", "68", "98", "61.3"};
constexpr const char* BadDate = "13/45/1990";

bool Unreadable(std::size_t position) {
    return position % 997 == 5 || position == NoDateText;
}

const Kind& KindOf(std::size_t position) {
    if (position == WideRanked)
        return Boris;
    const Kind* kinds[]{&Same, &Clara, &Boris};
    return *kinds[position % 3];
}

std::string NameOf(std::size_t position) {
    if (position == WideRanked)
        return "Wide " + std::string(30, 'w');
    if (position == NoDateText)
        return "Wider " + std::string(300, 'v');
    return "P" + std::to_string(position * 7919 % 100'000); // names of 2 to 6 characters
}

// Cells padded to their widths, two spaces apart; the last one is not padded on the left-aligned
// side.
std::string Row(const std::vector<std::string>& cells, const std::vector<std::size_t>& widths,
                const std::vector<bool>& right) {
    std::string row;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0)
            row += "  ";
        const std::string padding(widths[i] - std::min(widths[i], cells[i].size()), ' ');
        const bool last = i + 1 == cells.size();
        row += right[i] ? padding + cells[i] : last ? cells[i] : cells[i] + padding;
    }
    return row + '\n';
}

std::string Position(std::size_t position) {
    return std::to_string(position);
}

std::string Reason(std::size_t position) {
    return position == NoDateText ? "'' is not a valid date"
                                  : std::string("'") + BadDate + "' is not a valid date";
}

std::vector<std::size_t> RankedBestFirst() {
    std::vector<std::size_t> ranked;
    for (const Kind* kind : {&Same, &Clara, &Boris})
        for (std::size_t position = 0; position < Count; ++position)
            if (!Unreadable(position) && &KindOf(position) == kind)
                ranked.push_back(position);
    return ranked;
}

std::vector<std::size_t> NotRanked() {
    std::vector<std::size_t> unranked;
    for (std::size_t position = 0; position < Count; ++position)
        if (Unreadable(position))
            unranked.push_back(position);
    return unranked;
}

std::string NotRankedTable() {
    const std::vector<std::size_t> widths{8, NameOf(NoDateText).size(), 10, 0};
    const std::vector<bool> right{true, false, false, false};
    std::string table = "\nNot ranked, their date text does not read:\n" +
                        Row({"Position", "Name", "Date text", "Reason"}, widths, right);
    for (const std::size_t position : NotRanked())
        table += Row({Position(position), NameOf(position), position == NoDateText ? "" : BadDate,
                      Reason(position)},
                     widths, right);
    return table;
}

std::string RankTable(const std::vector<std::size_t>& ranked, std::size_t nameWidth) {
    const std::vector<std::size_t> widths{8, nameWidth, 10, 6, 8, 9, 12, 5};
    const std::vector<bool> right{true, false, false, true, true, true, true, true};
    std::string table =
        Row({"Position", "Name", "Date", "Offset", "Physical", "Emotional", "Intellectual", "Mean"},
            widths, right);
    for (const std::size_t position : ranked) {
        const Kind& kind = KindOf(position);
        table += Row({Position(position), NameOf(position), kind.iso, kind.offset, kind.physical,
                      kind.emotional, kind.intellectual, kind.mean},
                     widths, right);
    }
    return table;
}

class CliLongTableTest : public testing::Test {
protected:
    CliLongTableTest() {
        std::string names;
        std::string dates;
        for (std::size_t position = 0; position < Count; ++position) {
            names += NameOf(position) + "\r\n";
            if (position != NoDateText)
                dates += std::string(Unreadable(position) ? BadDate : KindOf(position).dateText) +
                         "\r\n";
        }
        folder_.Put("name.txt", names);
        folder_.Put("date.txt", dates);
    }

    CliResult Run(const std::vector<std::string>& arguments, const CliRunOptions& options = {}) {
        return RunCli(folder_.Path(), arguments, options);
    }

    static std::string ExpectedList() {
        const std::vector<std::size_t> widths{8, NameOf(NoDateText).size(), 10, 0};
        const std::vector<bool> right{true, false, false, false};
        std::string list = Row({"Position", "Name", "Date text", "Reads as"}, widths, right);
        for (std::size_t position = 0; position < Count; ++position) {
            if (position == NoDateText)
                list += Row({Position(position), NameOf(position), "", Reason(position)}, widths,
                            right);
            else if (Unreadable(position))
                list += Row({Position(position), NameOf(position), BadDate, Reason(position)},
                            widths, right);
            else
                list += Row({Position(position), NameOf(position), KindOf(position).dateText,
                             KindOf(position).iso},
                            widths, right);
        }
        return list;
    }

    TempFolder folder_;
};

TEST_F(CliLongTableTest, ListShowsEveryRowInOrderAlignedToTheWidestOfAll) {
    const CliResult result = Run({"list"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(result.out == ExpectedList()) << "the list's output differs";
}

TEST_F(CliLongTableTest, JsonListHasEveryPositionInOrder) {
    const CliResult result = Run({"list", "--json"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    std::size_t position = 0;
    std::size_t start = 0;
    for (std::size_t end; (end = result.out.find('\n', start)) != std::string::npos;
         start = end + 1, ++position) {
        const std::string text = result.out.substr(start, end - start);
        const auto line = nlohmann::ordered_json::parse(text);
        ASSERT_EQ(line["position"], position);
        ASSERT_EQ(line["name"], NameOf(position));
        // Every field as the library writes it, in order, a date text past the end of the date
        // list as null.
        ASSERT_EQ(line.dump(), text);
        if (position == NoDateText) {
            ASSERT_TRUE(line["date_text"].is_null());
            ASSERT_EQ(line["error"], Reason(position));
        } else if (Unreadable(position)) {
            ASSERT_EQ(line["date_text"], BadDate);
            ASSERT_TRUE(line["date"].is_null());
            ASSERT_EQ(line["error"], Reason(position));
        } else {
            ASSERT_EQ(line["date_text"], KindOf(position).dateText);
            ASSERT_EQ(line["date"], KindOf(position).iso);
            ASSERT_TRUE(line["error"].is_null());
        }
    }
    EXPECT_EQ(position, Count);
    EXPECT_EQ(start, result.out.size());
}

TEST_F(CliLongTableTest, RankKeepsListOrderAmongEqualsAcrossTheWholeList) {
    const CliResult result = Run({"rank", "1990-03-01"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const std::string expected =
        RankTable(RankedBestFirst(), NameOf(WideRanked).size()) + NotRankedTable();
    EXPECT_TRUE(result.out == expected) << "the ranking's output differs";
}

TEST_F(CliLongTableTest, RankTopShowsTheBestAndEveryUnranked) {
    const CliResult result = Run({"rank", "1990-03-01", "--top", "5"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const std::vector<std::size_t> all = RankedBestFirst();
    const std::vector<std::size_t> best(all.begin(), all.begin() + 5);
    std::size_t nameWidth = 4;
    for (const std::size_t position : best)
        nameWidth = std::max(nameWidth, NameOf(position).size());
    EXPECT_EQ(result.out, RankTable(best, nameWidth) + NotRankedTable());
}

TEST_F(CliLongTableTest, JsonRankCountsUpInOrderOfTheRank) {
    const CliResult result = Run({"rank", "1990-03-01", "--json"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    std::vector<std::size_t> expected = RankedBestFirst();
    const std::size_t rankedCount = expected.size();
    for (const std::size_t position : NotRanked())
        expected.push_back(position);
    std::size_t i = 0;
    std::size_t start = 0;
    for (std::size_t end; (end = result.out.find('\n', start)) != std::string::npos;
         start = end + 1, ++i) {
        const std::string text = result.out.substr(start, end - start);
        const auto line = nlohmann::ordered_json::parse(text);
        ASSERT_LT(i, expected.size());
        ASSERT_EQ(line["position"], expected[i]);
        // Every field as the library writes it, in order: the same few days' fields go into
        // thousands of lines.
        ASSERT_EQ(line.dump(), text);
        if (i < rankedCount) {
            ASSERT_EQ(line["rank"], i + 1);
            const Kind& kind = KindOf(expected[i]);
            ASSERT_EQ(line["date"], kind.iso);
            ASSERT_EQ(line["offset"].dump(), kind.offset);
            ASSERT_EQ(line["physical"].dump(), kind.physical);
            ASSERT_EQ(line["emotional"].dump(), kind.emotional);
            ASSERT_EQ(line["intellectual"].dump(), kind.intellectual);
            ASSERT_TRUE(line["error"].is_null());
        } else {
            ASSERT_TRUE(line["rank"].is_null());
        }
    }
    EXPECT_EQ(i, expected.size());
}

// Rows wider than the room a row is put together in, all of them (one name pads every row): the
// cells that follow the name, the same for each row of a day (made once a day for a list that
// has many more rows than days between its first and last), come after it all the same.
TEST(CliRankRowsTest, RowsWiderThanTheirRoomEndWithTheirOwnDaysCells) {
    TempFolder folder;
    std::string names;
    std::string dates;
    std::vector<std::size_t> sameDay;
    std::vector<std::size_t> borises;
    const auto nameOf = [](std::size_t position) {
        return position == 7 ? std::string(300, 'x') : "N" + std::to_string(position);
    };
    for (std::size_t position = 0; position < 1000; ++position) {
        names += nameOf(position) + "\r\n";
        dates += std::string(position % 2 == 0 ? Same.dateText : Boris.dateText) + "\r\n";
        (position % 2 == 0 ? sameDay : borises).push_back(position);
    }
    folder.Put("name.txt", names);
    folder.Put("date.txt", dates);
    const CliResult result = RunCli(folder.Path(), {"rank", "1990-03-01"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const std::vector<std::size_t> widths{8, 300, 10, 6, 8, 9, 12, 5};
    const std::vector<bool> right{true, false, false, true, true, true, true, true};
    std::string expected =
        Row({"Position", "Name", "Date", "Offset", "Physical", "Emotional", "Intellectual", "Mean"},
            widths, right);
    for (const auto& [kind, positions] : {std::pair{&Same, sameDay}, std::pair{&Boris, borises}})
        for (const std::size_t position : positions)
            expected += Row({Position(position), nameOf(position), kind->iso, kind->offset,
                             kind->physical, kind->emotional, kind->intellectual, kind->mean},
                            widths, right);
    EXPECT_EQ(result.out, expected);
}

// Check's report is written in pieces of several thousand positions: a list of fifty names, each
// listed again and again with one birth date, has a problem at every later position, each of
// which must come once and in order whatever piece it falls in.
TEST(CliLongCheckTest, TellsEveryProblemOnceInOrderAcrossItsPieces) {
    constexpr std::size_t People = 12'345;
    constexpr std::size_t Names = 50;
    std::string names;
    std::string dates;
    std::string expected;
    for (std::size_t position = 0; position < People; ++position) {
        names += "N" + std::to_string(position % Names) + "\r\n";
        dates += "03/01/1990\r\n";
        if (position >= Names)
            expected +=
                "position " + Position(position) + ": 'N" + std::to_string(position % Names) +
                "' with the same birth date as at position " + Position(position % Names) + "\n";
    }
    TempFolder folder;
    folder.Put("name.txt", names);
    folder.Put("date.txt", dates);
    const CliResult result = RunCli(folder.Path(), {"check"});
    EXPECT_EQ(result.exitStatus, 1) << result.err;
    EXPECT_TRUE(result.out == expected) << "the report differs";

    const CliResult json = RunCli(folder.Path(), {"check", "--json"});
    EXPECT_EQ(json.exitStatus, 1) << json.err;
    std::size_t position = Names;
    std::size_t start = 0;
    for (std::size_t end; (end = json.out.find('\n', start)) != std::string::npos;
         start = end + 1, ++position) {
        const auto line = nlohmann::json::parse(json.out.substr(start, end - start));
        ASSERT_EQ(line["position"], position);
        ASSERT_EQ(line["first_position"], position % Names);
    }
    EXPECT_EQ(position, People);
    EXPECT_EQ(start, json.out.size());
}

TEST_F(CliLongTableTest, AFailedWriteIsReportedAndLeavesTheOutputUpToWhereItFailed) {
    const CliResult full = Run({"list"}, {"C", "/dev/full"});
    EXPECT_EQ(full.exitStatus, 1);
    EXPECT_EQ(full.err, "Stream write error.\n");

    // A file-size limit cuts the output part-way: what was written is the output's beginning.
    const std::string path = (folder_.Path() / "out.txt").string();
    constexpr long Limit = 300'000;
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"list"}, {"rank", "1990-03-01"}}) {
        folder_.Put("out.txt", "");
        const CliResult cut = Run(arguments, {"C", path, Limit});
        EXPECT_EQ(cut.exitStatus, 1) << arguments[0];
        EXPECT_EQ(cut.err, "Stream write error.\n") << arguments[0];
        const std::string expected =
            arguments[0] == "list"
                ? ExpectedList()
                : RankTable(RankedBestFirst(), NameOf(WideRanked).size()) + NotRankedTable();
        EXPECT_TRUE(ReadBytes(path) == expected.substr(0, Limit)) << arguments[0];
    }
}

} // namespace
} // namespace keldora::test
