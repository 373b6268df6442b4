// days PERSON PERSON: the table, the JSON lines and the calendar file of two persons' days.
#include "CliRun.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace keldora::test {
namespace {

// Anna 1 March 1990, Boris twelve days later; the days from 1 May 2024, checked against
// sin(2 pi (t - b) / L) by hand.
const std::vector<std::string> Persons{"days", "1990-03-01", "1990-03-13", "--from", "2024-05-01"};

// The base list is taken by value, so Persons stays unchanged for the other tests and rows that
// extend it.
std::vector<std::string> With(std::vector<std::string> arguments,
                              const std::vector<std::string>& more) {
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// Each cell gives the first person's state, then the second's. The twelve days between the births
// are about half of the 23.69-day physical cycle, so the two run opposite and can cross zero
// together: Anna at 527 * 23.69 = 12484.63 days and Boris at 526.5 * 23.69 = 12472.79, both within
// the day after their ages on 5 May, 12484 and 12472. The word in a cell does not decide the "Both
// high" column: the intellectual cycle counts on 5 May as critical/high but not on 1 May as
// high/critical.
TEST(DaysCommand, TableShowsBothStatesAndTheSharedCycles) {
    const CliFolder folder;
    const CliResult result = RunCli(folder.Path(), With(Persons, {"--days", "6"}));
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(
        result.out,
        "Date        Physical           Emotional     Intellectual   Both high     Both critical\n"
        "2024-05-01  low/high           critical/low  high/critical  -             -\n"
        "2024-05-02  low/high           high/low      high/high      intellectual  -\n"
        "2024-05-03  low/high           high/low      high/high      intellectual  -\n"
        "2024-05-04  low/high           high/low      high/high      intellectual  -\n"
        "2024-05-05  critical/critical  high/low      critical/high  intellectual  physical\n"
        "2024-05-06  high/low           high/low      low/high       -             -\n");
}

TEST(DaysCommand, JsonGivesEachDaysStatesValuesAndSharedDays) {
    const CliFolder folder;
    const CliResult result = RunCli(folder.Path(), With(Persons, {"--days", "5", "--json"}));
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    std::istringstream lines(result.out);
    std::string line;
    std::vector<nlohmann::json> days;
    while (std::getline(lines, line))
        days.push_back(nlohmann::json::parse(line));
    // Stops the test here on a wrong count, since the indexes below reach days[4], which is 5 May.
    ASSERT_EQ(days.size(), 5u);
    EXPECT_EQ(days[0]["date"], "2024-05-01");
    // A braced list of two plain strings becomes a JSON array; it would be an object only if each
    // element were itself a pair starting with a string.
    EXPECT_EQ(days[0]["emotional"]["states"], nlohmann::json({"critical", "low"}));
    EXPECT_EQ(days[1]["intellectual"]["bothHigh"], true);
    EXPECT_EQ(days[4]["physical"]["bothCritical"], true);
    EXPECT_EQ(days[4]["physical"]["bothHigh"], false);
    // Anna is 12480 days old on 1 May 2024.
    EXPECT_NEAR(days[0]["physical"]["values"][0].get<double>(),
                std::sin(2 * 3.14159265358979323846 * 12480 / 23.69), 1e-12);
}

TEST(DaysCommand, IcsHasOneAllDayEventPerRunOfSharedDays) {
    const CliFolder folder;
    folder.Put("name.txt",
               "Anna; the first, with a name long enough to fold the line\r\nBoris\r\n");
    folder.Put("date.txt", "03/01/1990\r\n03/13/1990\r\n");
    // The persons are asked for in lower case, while the summaries below carry the spelling of
    // name.txt.
    const CliResult result =
        RunCli(folder.Path(), {"days", "anna; the first, with a name long enough to fold the line",
                               "boris", "--from", "2024-05-01", "--days", "6", "--ics"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const std::string& ics = result.out;
    // With 0 as the last position to try, rfind matches only at the very start.
    EXPECT_EQ(ics.rfind("BEGIN:VCALENDAR\r\nVERSION:2.0\r\n", 0), 0u);
    EXPECT_TRUE(ics.ends_with("END:VCALENDAR\r\n"));
    // Every line ends with CR LF and holds at most 75 bytes.
    std::size_t start = 0;
    // The length leaves out the CR LF itself, and start moves past each line end found.
    for (std::size_t end; (end = ics.find("\r\n", start)) != std::string::npos; start = end + 2)
        EXPECT_LE(end - start, 75u) << ics.substr(start, end - start);
    // Bytes after the last CR LF would leave start short of the size.
    EXPECT_EQ(start, ics.size());
    // Unfolded, the two runs: intellectual high 2 to 5 May, physical critical on 5 May.
    const std::string unfolded = std::regex_replace(ics, std::regex("\r\n "), "");
    // DTEND is the first day after the run, so 2 to 5 May ends on 20240506. Semicolon and comma in
    // the name are escaped with a backslash.
    EXPECT_NE(unfolded.find("DTSTART;VALUE=DATE:20240502\r\nDTEND;VALUE=DATE:20240506\r\n"
                            "SUMMARY:Anna\\; the first\\, with a name long enough to fold the "
                            "line and Boris: both high (intellectual)\r\n"),
              std::string::npos)
        << unfolded;
    // A run of one day still ends on the following date.
    EXPECT_NE(unfolded.find("DTSTART;VALUE=DATE:20240505\r\nDTEND;VALUE=DATE:20240506\r\n"
                            "SUMMARY:Anna\\; the first\\, with a name long enough to fold the "
                            "line and Boris: both critical (physical)\r\n"),
              std::string::npos);
    const auto count = [&](const std::string& text) {
        std::size_t n = 0;
        for (std::size_t at = 0; (at = unfolded.find(text, at)) != std::string::npos; ++at)
            ++n;
        return n;
    };
    // The four high days in a row make one event, not four.
    EXPECT_EQ(count("BEGIN:VEVENT\r\n"), 2u);
    EXPECT_EQ(count("UID:"), 2u);
}

struct BadDays {
    // Becomes the end of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* what;
    std::vector<std::string> arguments;
    // 2 where the command line itself is refused, 1 where it parses but a date or the span of days
    // cannot be used.
    int exitStatus;
    // A part of the error text, not the whole of it.
    const char* message;
};

class DaysCommandFails : public ::testing::TestWithParam<BadDays> {};

TEST_P(DaysCommandFails, WithAClearMessageAndNoOutput) {
    const CliFolder folder;
    const CliResult result = RunCli(folder.Path(), GetParam().arguments);
    EXPECT_EQ(result.exitStatus, GetParam().exitStatus);
    // Holds for the last row too: 9999-12-31 is a valid first day, yet it is not printed before
    // the second day fails.
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(GetParam().message), std::string::npos) << result.err;
}

// The counts 0 and 3661 lie just outside the accepted range of 1 to 3660.
INSTANTIATE_TEST_SUITE_P(
    BadInput, DaysCommandFails,
    ::testing::Values(
        BadDays{"one_person", {"days", "1990-03-01"}, 2, "person"},
        BadDays{"no_days", With(Persons, {"--days", "0"}), 2, "--days: Value 0 not in range"},
        BadDays{"too_many_days", With(Persons, {"--days", "3661"}), 2, "not in range 1 to 3660"},
        BadDays{"json_and_ics", With(Persons, {"--json", "--ics"}), 2, "excludes"},
        BadDays{"bad_first_day",
                {"days", "1990-03-01", "1990-03-13", "--from", "2024-02-30"},
                1,
                "'2024-02-30' is not a valid date."},
        BadDays{"past_the_last_date",
                {"days", "1990-03-01", "1990-03-13", "--from", "9999-12-31", "--days", "2"},
                1,
                "The days run past 31 December 9999."}),
    [](const ::testing::TestParamInfo<BadDays>& row) { return std::string(row.param.what); });

} // namespace
} // namespace keldora::test
