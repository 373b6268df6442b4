// Each command run on small lists in a fresh folder: its output, its errors, its exit status, and
// the list files afterwards, byte for byte.
#include "CliCase.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace keldora::test {
namespace {

using namespace std::string_literals;

// Main person 1 March 1990; Boris 365 days later, Clara 1562 days earlier.
const std::string Names = "Anna\r\nBoris\r\nClara\r\n";
// Line n belongs to line n of Names; nothing but the position ties a name to its date, which is
// why the rows about lists of different lengths exist. Every line ends in CR LF, the last one too,
// so a row can append an entry by plain concatenation. The expected offsets follow from these
// dates: 20 November 1985 to 20 November 1989 is 1461 days, and 101 more lead to 1 March 1990,
// together 1562. Changing a date here changes the percentages, means and rank order in most tables
// below.
const std::string Dates = "03/01/1990\r\n03/01/1991\r\n11/20/1985\r\n";
// The usual starting point: three entries, each with a date that reads. The strings are copied, so
// Names and Dates must be defined above; objects in one source file are initialised from top to
// bottom. A row that starts from this and gives no files for afterwards also proves that its
// command left both lists as they were, down to the line endings.
const Files Listed{Names, Dates};
// Neither file exists, which differs from files that are empty. A comparison of two dates works
// here because it needs no list, and add creates both files with the new entry at position 0. Rank
// fails even when its person is given as a date, since it has a whole list to go through. When
// just one of the two files is absent, add refuses as well and names that file, because starting
// it anew would break the pairing by position.
const Files NoFiles{std::nullopt, std::nullopt};
// Both files exist with zero bytes, and that is a valid list of no entries. The tables then print
// just their header and JSON prints nothing, both with status 0, while looking up a name fails
// with status 1. Adding an empty name turns the name file into a lone CR LF, which is one entry
// with no text and not the same as this state.
const Files Empty{"", ""};
// Boris's date text does not read; Clara has none.
const Files BadDates{Names, "03/01/1990\r\n31.02.1989\r\n"};
// Only what stands before the NUL is a list: Anna and Bo.
const Files WithNul{"Anna\r\nBo\0ris\r\nClara\r\n"s, Dates};
// A tab, bytes that are not UTF-8, and UTF-8.
const Files OddBytes{"A\tB\r\n\xff\xfe\r\nJ\xc3\xbcrgen\r\n", Dates};

// Ends the errors of each row with status 2, where the command line itself is refused. Rows with
// status 1, such as an unknown name or a file that does not open, do not have it: there the
// command line was understood and the help would not assist. The errors are compared whole, so a
// row must add this line exactly when it expects status 2.
const std::string UsageHint = "Run with --help for more information.\n";
// Goes with JSON output, which has to be valid UTF-8. The name FF FE comes out as two U+FFFD, one
// for each byte, yet the warning is printed once for the whole run and the status stays 0. The
// plain tables write such bytes unchanged and do not warn, and add stores them as given, so the
// replacement never reaches the list files.
const std::string NotUtf8Warning = "Warning: a name or date text is not valid UTF-8; each byte "
                                   "that does not is written as U+FFFD.\n";

// The percentages of the offsets 365 and -1562 are 18 68 98 and 86 88 80.
const std::string CompatHeader =
    "Name   Date        Offset  Physical  Emotional  Intellectual  Mean\n";

// A row gives name, files before, arguments, status, output and errors; when the files afterwards
// are left out, they must be unchanged. Tables round the mean to one decimal and JSON does not:
// (18 + 68 + 98) / 3 is 61.3 in the one and 61.333333333333336 in the other. Column widths follow
// the longest cell, so a new name can shift a whole table. Positions count from 0 in list order,
// ranks from 1. The NUL stands at offset 8 because "Anna", CR, LF and "Bo" take the eight bytes
// before it.
const CliCase Cases[] = {
    // compat
    {"compat_names_and_dates",
     Listed,
     {"compat", "anna", "BORIS", "1985-11-20", "11/20/1985", "clara"},
     0,
     CompatHeader + "Boris  1991-03-01     365        18         68            98  61.3\n"
                    "       1985-11-20   -1562        86         88            80  84.7\n"
                    "       1985-11-20   -1562        86         88            80  84.7\n"
                    "Clara  1985-11-20   -1562        86         88            80  84.7\n",
     ""},
    {"compat_json",
     Listed,
     {"compat", "--json", "anna", "boris", "1985-11-20"},
     0,
     R"({"name":"Boris","date":"1991-03-01","offset":365,"physical":18,"emotional":68,"intellectual":98,"mean":61.333333333333336})"
     "\n"
     R"({"name":null,"date":"1985-11-20","offset":-1562,"physical":86,"emotional":88,"intellectual":80,"mean":84.66666666666667})"
     "\n",
     ""},
    {"compat_dates_read_no_file",
     NoFiles,
     {"compat", "03/01/1990", "1991-03-01"},
     0,
     "Name  Date        Offset  Physical  Emotional  Intellectual  Mean\n"
     "      1991-03-01     365        18         68            98  61.3\n",
     ""},
    {"compat_unknown_name", Listed, {"compat", "anna", "zed"}, 1, "", "No person named zed.\n"},
    {"compat_text_that_is_no_date_is_a_name",
     Listed,
     {"compat", "anna", "31/02/1990"},
     1,
     "",
     "No person named 31/02/1990.\n"},
    {"compat_no_name_file",
     {std::nullopt, Dates},
     {"compat", "anna", "boris"},
     1,
     "",
     "Cannot open file name.txt.\n"},
    {"compat_no_date_file",
     {Names, std::nullopt},
     {"compat", "anna", "boris"},
     1,
     "",
     "Cannot open file date.txt.\n"},
    {"compat_name_past_the_dates",
     BadDates,
     {"compat", "anna", "clara"},
     1,
     "",
     "'' is not a valid date.\n"},
    {"compat_date_text_that_does_not_read",
     BadDates,
     {"compat", "anna", "boris"},
     1,
     "",
     "'31.02.1989' is not a valid date.\n"},
    {"compat_nothing_after_a_nul",
     WithNul,
     {"compat", "anna", "bo", "clara"},
     1,
     "",
     "Warning: name.txt holds a NUL byte at offset 8: the bytes after it are not shown, and it "
     "is not saved over.\n"
     "No person named clara.\n"},
    {"compat_json_replaces_what_is_not_utf8",
     OddBytes,
     {"compat", "--json", "1990-03-01", "\xff\xfe"},
     0,
     "{\"name\":\"\xef\xbf\xbd\xef\xbf\xbd\",\"date\":\"1991-03-01\",\"offset\":365,"
     "\"physical\":18,\"emotional\":68,\"intellectual\":98,\"mean\":61.333333333333336}\n",
     NotUtf8Warning},
    {"compat_empty_list",
     Empty,
     {"compat", "anna", "1990-01-01"},
     1,
     "",
     "No person named anna.\n"},
    {"compat_needs_a_person",
     Listed,
     {"compat", "anna"},
     2,
     "",
     "person is required\n" + UsageHint},

    // list
    {"list_table",
     Listed,
     {"list"},
     0,
     "Position  Name   Date text   Reads as\n"
     "       0  Anna   03/01/1990  1990-03-01\n"
     "       1  Boris  03/01/1991  1991-03-01\n"
     "       2  Clara  11/20/1985  1985-11-20\n",
     ""},
    {"list_json",
     Listed,
     {"list", "--json"},
     0,
     R"({"position":0,"name":"Anna","date_text":"03/01/1990","date":"1990-03-01","error":null})"
     "\n"
     R"({"position":1,"name":"Boris","date_text":"03/01/1991","date":"1991-03-01","error":null})"
     "\n"
     R"({"position":2,"name":"Clara","date_text":"11/20/1985","date":"1985-11-20","error":null})"
     "\n",
     ""},
    {"list_dates_short_and_bad",
     BadDates,
     {"list"},
     0,
     "Position  Name   Date text   Reads as\n"
     "       0  Anna   03/01/1990  1990-03-01\n"
     "       1  Boris  31.02.1989  '31.02.1989' is not a valid date\n"
     "       2  Clara              '' is not a valid date\n",
     ""},
    {"list_json_dates_short_and_bad",
     BadDates,
     {"list", "--json"},
     0,
     R"({"position":0,"name":"Anna","date_text":"03/01/1990","date":"1990-03-01","error":null})"
     "\n"
     R"({"position":1,"name":"Boris","date_text":"31.02.1989","date":null,"error":"'31.02.1989' is not a valid date"})"
     "\n"
     R"({"position":2,"name":"Clara","date_text":null,"date":null,"error":"'' is not a valid date"})"
     "\n",
     ""},
    {"list_no_name_file", {std::nullopt, Dates}, {"list"}, 1, "", "Cannot open file name.txt.\n"},
    {"list_no_date_file", {Names, std::nullopt}, {"list"}, 1, "", "Cannot open file date.txt.\n"},
    {"list_empty", Empty, {"list"}, 0, "Position  Name  Date text  Reads as\n", ""},
    {"list_json_empty", Empty, {"list", "--json"}, 0, "", ""},
    {"list_nothing_after_a_nul",
     WithNul,
     {"list"},
     0,
     "Position  Name  Date text   Reads as\n"
     "       0  Anna  03/01/1990  1990-03-01\n"
     "       1  Bo    03/01/1991  1991-03-01\n",
     "Warning: name.txt holds a NUL byte at offset 8: the bytes after it are not shown, and it "
     "is not saved over.\n"},
    {"list_odd_bytes_shown_as_bytes",
     OddBytes,
     {"list"},
     0,
     "Position  Name     Date text   Reads as\n"
     "       0  A?B      03/01/1990  1990-03-01\n"
     "       1  \xff\xfe       03/01/1991  1991-03-01\n"
     "       2  J\xc3\xbcrgen  11/20/1985  1985-11-20\n",
     ""},
    {"list_json_odd_bytes",
     OddBytes,
     {"list", "--json"},
     0,
     "{\"position\":0,\"name\":\"A\\tB\",\"date_text\":\"03/01/1990\",\"date\":\"1990-03-01\","
     "\"error\":null}\n"
     "{\"position\":1,\"name\":\"\xef\xbf\xbd\xef\xbf\xbd\",\"date_text\":\"03/01/1991\","
     "\"date\":\"1991-03-01\",\"error\":null}\n"
     "{\"position\":2,\"name\":\"J\xc3\xbcrgen\",\"date_text\":\"11/20/1985\","
     "\"date\":\"1985-11-20\",\"error\":null}\n",
     NotUtf8Warning},
    {"list_takes_no_argument",
     Listed,
     {"list", "extra"},
     2,
     "",
     "The following argument was not expected: extra\n" + UsageHint},

    // rank: Dora ties with Boris and follows her in list order; Emil has no date text.
    {"rank_best_first_then_unreadable",
     {Names + "Dora\r\nEmil\r\n", Dates + "03/01/1991\r\n"},
     {"rank", "anna"},
     0,
     "Position  Name   Date        Offset  Physical  Emotional  Intellectual   Mean\n"
     "       0  Anna   1990-03-01       0       100        100           100  100.0\n"
     "       2  Clara  1985-11-20   -1562        86         88            80   84.7\n"
     "       1  Boris  1991-03-01     365        18         68            98   61.3\n"
     "       3  Dora   1991-03-01     365        18         68            98   61.3\n"
     "\n"
     "Not ranked, their date text does not read:\n"
     "Position  Name  Date text  Reason\n"
     "       4  Emil             '' is not a valid date\n",
     ""},
    {"rank_by_emotional_top_keeps_unreadable",
     {Names + "Emil\r\n", Dates},
     {"rank", "1990-03-01", "--by", "emotional", "--top", "2"},
     0,
     "Position  Name   Date        Offset  Physical  Emotional  Intellectual   Mean\n"
     "       0  Anna   1990-03-01       0       100        100           100  100.0\n"
     "       2  Clara  1985-11-20   -1562        86         88            80   84.7\n"
     "\n"
     "Not ranked, their date text does not read:\n"
     "Position  Name  Date text  Reason\n"
     "       3  Emil             '' is not a valid date\n",
     ""},
    {"rank_by_intellectual_orders_by_that_cycle",
     Listed,
     {"rank", "anna", "--by", "intellectual"},
     0,
     "Position  Name   Date        Offset  Physical  Emotional  Intellectual   Mean\n"
     "       0  Anna   1990-03-01       0       100        100           100  100.0\n"
     "       1  Boris  1991-03-01     365        18         68            98   61.3\n"
     "       2  Clara  1985-11-20   -1562        86         88            80   84.7\n",
     ""},
    {"rank_top_zero",
     Listed,
     {"rank", "anna", "--top", "0"},
     0,
     "Position  Name  Date  Offset  Physical  Emotional  Intellectual  Mean\n",
     ""},
    {"rank_json",
     {Names + "Emil\r\n", Dates},
     {"rank", "anna", "--json"},
     0,
     R"({"rank":1,"position":0,"name":"Anna","date_text":"03/01/1990","date":"1990-03-01","offset":0,"physical":100,"emotional":100,"intellectual":100,"mean":100.0,"error":null})"
     "\n"
     R"({"rank":2,"position":2,"name":"Clara","date_text":"11/20/1985","date":"1985-11-20","offset":-1562,"physical":86,"emotional":88,"intellectual":80,"mean":84.66666666666667,"error":null})"
     "\n"
     R"({"rank":3,"position":1,"name":"Boris","date_text":"03/01/1991","date":"1991-03-01","offset":365,"physical":18,"emotional":68,"intellectual":98,"mean":61.333333333333336,"error":null})"
     "\n"
     R"({"rank":null,"position":3,"name":"Emil","date_text":null,"date":null,"offset":null,"physical":null,"emotional":null,"intellectual":null,"mean":null,"error":"'' is not a valid date"})"
     "\n",
     ""},
    {"rank_unknown_name", Listed, {"rank", "zed"}, 1, "", "No person named zed.\n"},
    {"rank_reads_the_lists_for_a_date_too",
     NoFiles,
     {"rank", "1990-03-01"},
     1,
     "",
     "Cannot open file name.txt.\n"},
    {"rank_empty_list",
     Empty,
     {"rank", "1990-03-01"},
     0,
     "Position  Name  Date  Offset  Physical  Emotional  Intellectual  Mean\n",
     ""},
    {"rank_nothing_after_a_nul",
     WithNul,
     {"rank", "anna"},
     0,
     "Position  Name  Date        Offset  Physical  Emotional  Intellectual   Mean\n"
     "       0  Anna  1990-03-01       0       100        100           100  100.0\n"
     "       1  Bo    1991-03-01     365        18         68            98   61.3\n",
     "Warning: name.txt holds a NUL byte at offset 8: the bytes after it are not shown, and it "
     "is not saved over.\n"},
    {"rank_json_replaces_what_is_not_utf8",
     {"\xff\r\n", "03/01/1990\r\n"},
     {"rank", "1990-03-01", "--json"},
     0,
     "{\"rank\":1,\"position\":0,\"name\":\"\xef\xbf\xbd\",\"date_text\":\"03/01/1990\","
     "\"date\":\"1990-03-01\",\"offset\":0,\"physical\":100,\"emotional\":100,"
     "\"intellectual\":100,\"mean\":100.0,\"error\":null}\n",
     NotUtf8Warning},
    {"rank_by_what_is_no_cycle",
     Listed,
     {"rank", "anna", "--by", "luck"},
     2,
     "",
     "--by: luck not in {physical,emotional,intellectual,mean}\n" + UsageHint},
    {"rank_top_below_zero",
     Listed,
     {"rank", "anna", "--top", "-1"},
     2,
     "",
     "--top: N must be a whole number, 0 or more\n" + UsageHint},

    // matrix: Boris and 20 November 1985 lie 1927 days apart.
    {"matrix_tables",
     Listed,
     {"matrix", "anna", "boris", "1985-11-20"},
     0,
     "Physical      Anna  Boris  1985-11-20\n"
     "Anna           100     18          86\n"
     "Boris           18    100          32\n"
     "1985-11-20      86     32         100\n"
     "\n"
     "Emotional     Anna  Boris  1985-11-20\n"
     "Anna           100     68          88\n"
     "Boris           68    100          56\n"
     "1985-11-20      88     56         100\n"
     "\n"
     "Intellectual  Anna  Boris  1985-11-20\n"
     "Anna           100     98          80\n"
     "Boris           98    100          78\n"
     "1985-11-20      80     78         100\n"
     "\n"
     "Mean           Anna  Boris  1985-11-20\n"
     "Anna          100.0   61.3        84.7\n"
     "Boris          61.3  100.0        55.3\n"
     "1985-11-20     84.7   55.3       100.0\n",
     ""},
    {"matrix_json",
     Listed,
     {"matrix", "--json", "anna", "boris", "1985-11-20"},
     0,
     R"({"first_name":"Anna","first_date":"1990-03-01","second_name":"Boris","second_date":"1991-03-01","offset":365,"physical":18,"emotional":68,"intellectual":98,"mean":61.333333333333336})"
     "\n"
     R"({"first_name":"Anna","first_date":"1990-03-01","second_name":null,"second_date":"1985-11-20","offset":-1562,"physical":86,"emotional":88,"intellectual":80,"mean":84.66666666666667})"
     "\n"
     R"({"first_name":"Boris","first_date":"1991-03-01","second_name":null,"second_date":"1985-11-20","offset":-1927,"physical":32,"emotional":56,"intellectual":78,"mean":55.333333333333336})"
     "\n",
     ""},
    {"matrix_one_person",
     Listed,
     {"matrix", "anna"},
     2,
     "",
     "person: two to eight persons are needed, not 1\n" + UsageHint},
    {"matrix_nine_persons",
     Listed,
     {"matrix", "1990-03-01", "1990-03-02", "1990-03-03", "1990-03-04", "1990-03-05", "1990-03-06",
      "1990-03-07", "1990-03-08", "1990-03-09"},
     2,
     "",
     "person: two to eight persons are needed, not 9\n" + UsageHint},
    {"matrix_unknown_name", Listed, {"matrix", "anna", "zed"}, 1, "", "No person named zed.\n"},
    {"matrix_name_past_the_dates",
     BadDates,
     {"matrix", "anna", "clara"},
     1,
     "",
     "'' is not a valid date.\n"},
    {"matrix_no_date_file",
     {Names, std::nullopt},
     {"matrix", "anna", "1990-01-01"},
     1,
     "",
     "Cannot open file date.txt.\n"},

    // add: the date is written by the format with four digits; the files keep every byte.
    {"add_appends_iso_date",
     Listed,
     {"add", "Dora", "1992-07-15"},
     0,
     "Added 'Dora' with the date text '07/15/1992' at position 3\n",
     "",
     Files{Names + "Dora\r\n", Dates + "07/15/1992\r\n"}},
    {"add_date_text_and_blanks_kept",
     Listed,
     {"add", "  Dora  ", "7/15/92"},
     0,
     "Added '  Dora  ' with the date text '07/15/1992' at position 3\n",
     "",
     Files{Names + "  Dora  \r\n", Dates + "07/15/1992\r\n"}},
    {"add_a_name_already_listed",
     Listed,
     {"add", "anna", "1992-07-15"},
     0,
     "Added 'anna' with the date text '07/15/1992' at position 3\n",
     "",
     Files{Names + "anna\r\n", Dates + "07/15/1992\r\n"}},
    {"add_bad_date_changes_nothing",
     Listed,
     {"add", "Dora", "31/02/1990"},
     1,
     "",
     "'31/02/1990' is not a valid date.\n"},
    {"add_empty_date", Listed, {"add", "Dora", ""}, 1, "", "'' is not a valid date.\n"},
    {"add_starts_a_list_in_an_empty_folder",
     NoFiles,
     {"add", "Dora", "1992-07-15"},
     0,
     "Added 'Dora' with the date text '07/15/1992' at position 0\n",
     "",
     Files{"Dora\r\n", "07/15/1992\r\n"}},
    {"add_without_date_file",
     {Names, std::nullopt},
     {"add", "Dora", "1992-07-15"},
     1,
     "",
     "Cannot open file date.txt.\n"},
    {"add_without_name_file",
     {std::nullopt, Dates},
     {"add", "Dora", "1992-07-15"},
     1,
     "",
     "Cannot open file name.txt.\n"},
    {"add_to_lists_of_different_lengths_warns",
     BadDates,
     {"add", "Dora", "1992-07-15"},
     0,
     "Added 'Dora' with the date text '07/15/1992' at position 3\n",
     "Warning: name.txt held 3 entries and date.txt 2: the new name and its date text stand at "
     "different positions.\n",
     Files{Names + "Dora\r\n", *BadDates.dates + "07/15/1992\r\n"}},
    {"add_name_with_a_line_break",
     Listed,
     {"add", "Do\nra", "1992-07-15"},
     2,
     "",
     "name: a name cannot hold a line break\n" + UsageHint},
    {"add_keeps_bytes_that_are_not_utf8",
     OddBytes,
     {"add", "\xff\xfe", "1992-07-15"},
     0,
     "Added '\xff\xfe' with the date text '07/15/1992' at position 3\n",
     "",
     Files{*OddBytes.names + "\xff\xfe\r\n", Dates + "07/15/1992\r\n"}},
    {"add_empty_name_to_an_empty_list",
     Empty,
     {"add", "", "1992-07-15"},
     0,
     "Added '' with the date text '07/15/1992' at position 0\n",
     "",
     Files{"\r\n", "07/15/1992\r\n"}},
    {"add_needs_a_date", Listed, {"add", "Dora"}, 2, "", "date is required\n" + UsageHint},

    // the program
    {"no_command", Listed, {}, 2, "", "A subcommand is required\n" + UsageHint},
    {"version", Listed, {"--version"}, 0, "keldora-cli 1.0.0\n", ""},
};

// The fixture needs no members, since CheckCliCase makes the folder and runs the program itself.
// Rows therefore share nothing but the constants above and can run in any order or alone. When a
// row fails, GoogleTest prints its parameter through PrintTo in CliCase.h, which gives the row's
// name and not a dump of the bytes in all its fields.
class CliCommandTest : public testing::TestWithParam<CliCase> {};

// One body serves every row, and each row becomes a test of its own. To run a single one, filter
// by its full name, for example Commands/CliCommandTest.OutputStatusAndFiles/list_table.
TEST_P(CliCommandTest, OutputStatusAndFiles) {
    // For add_appends_iso_date this writes the three listed persons, runs add with Dora and
    // 1992-07-15, expects the line that reports position 3, and then expects each file to have
    // grown by exactly one line. A failed check is reported at its place in CliCase.cpp, the same
    // for all rows, so look at the test's name to find the row.
    CheckCliCase(GetParam());
}

// Takes its rows straight from the array, so a row added to Cases becomes a test with no further
// registration. The first argument is the prefix of the full test names; any filter that spells it
// out has to change with it.
INSTANTIATE_TEST_SUITE_P(Commands, CliCommandTest, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<CliCase>& param) {
                             // Without this function the tests would be called 0, 1, 2 and so on,
                             // and inserting a row would rename those after it. GoogleTest accepts
                             // just letters, digits and underscores here and stops the program
                             // when two rows share a name. The outer param is GoogleTest's
                             // description of the parameter, the inner one the row itself.
                             return param.param.name;
                         });

} // namespace
} // namespace keldora::test
