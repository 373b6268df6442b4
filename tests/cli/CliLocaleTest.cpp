// keldora-cli under another locale, its help, and output that cannot be written.
#include "CliRun.h"

#include <gtest/gtest.h>

#include <string>

namespace keldora::test {
namespace {

const CliRunOptions German{"de_DE.UTF-8", ""};

// The German short date format is dd.mm.yyyy with a full stop between.
class CliGermanTest : public testing::Test {
protected:
    void SetUp() override {
        folder.Put("name.txt", "J\xc3\xbcrgen\r\nZo\xc3\xab\r\n");
        folder.Put("date.txt", "26.05.1989\r\n6.3.1989\r\n");
    }
    TempFolder folder;
};

TEST_F(CliGermanTest, ListReadsDateTextsByTheLocalesFormat) {
    const CliResult result = RunCli(folder.Path(), {"list"}, German);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    // Columns line up by characters, not bytes: ü and ë take two bytes each.
    EXPECT_EQ(result.out, "Position  Name    Date text   Reads as\n"
                          "       0  J\xc3\xbcrgen  26.05.1989  1989-05-26\n"
                          "       1  Zo\xc3\xab     6.3.1989    1989-03-06\n");
}

// Names shown as they are, or with a C1 control (U+009B, which a terminal takes as an escape) or
// a right-to-left override (U+202E) each as one '?', lined up by what is shown: wide letters take
// two columns.
TEST_F(CliGermanTest, ListShowsControlsAsQuestionMarksAndLinesUpWhatItShows) {
    folder.Put("name.txt", "\xd0\x90\xd0\xbd\xc2\x9b\xd0\xbd\xd0\xb0\r\nB\xe2\x80\xaeob\r\n"
                           "\xe6\x9d\x8e\xe5\xa8\x9c\r\nJ\xc3\xbcrgen\r\n");
    folder.Put("date.txt", "26.05.1989\r\n26.05.1989\r\n26.05.1989\r\n26.05.1989\r\n");
    const CliResult result = RunCli(folder.Path(), {"list"}, German);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, "Position  Name    Date text   Reads as\n"
                          "       0  \xd0\x90\xd0\xbd?\xd0\xbd\xd0\xb0   26.05.1989  1989-05-26\n"
                          "       1  B?ob    26.05.1989  1989-05-26\n"
                          "       2  \xe6\x9d\x8e\xe5\xa8\x9c    26.05.1989  1989-05-26\n"
                          "       3  J\xc3\xbcrgen  26.05.1989  1989-05-26\n");
}

// Names are measured eight bytes at a time: a letter across the eighth byte, a combining accent
// (no column of its own), and bytes that are no UTF-8 (a lead byte at the end, a continuation
// byte first), each of which takes one column as it is shown; letters of one column each whose
// lead bytes (0xD3, 0xD4) are not among the first that are looked for eight bytes at a time.
TEST_F(CliGermanTest, ListLinesUpLettersAcrossEveryEighthByte) {
    folder.Put("name.txt", "abcdefg\xc3\xbc\r\n"
                           "abcdefgh\xd0\x90\xd0\xb1\xd0\xb2\r\n"
                           "e\xcc\x81te\r\n"
                           "abcdefg\xd0\r\n"
                           "\xbc\xd0\x90\r\n"
                           "abcdefgh\xc3\r\n"
                           "\xd3\x81\xd4\xb1"
                           "bc\r\n");
    folder.Put("date.txt", "26.05.1989\r\n26.05.1989\r\n26.05.1989\r\n26.05.1989\r\n"
                           "26.05.1989\r\n26.05.1989\r\n26.05.1989\r\n");
    const CliResult result = RunCli(folder.Path(), {"list"}, German);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, "Position  Name         Date text   Reads as\n"
                          "       0  abcdefg\xc3\xbc     26.05.1989  1989-05-26\n"
                          "       1  abcdefgh\xd0\x90\xd0\xb1\xd0\xb2  26.05.1989  1989-05-26\n"
                          "       2  e\xcc\x81te          26.05.1989  1989-05-26\n"
                          "       3  abcdefg\xd0     26.05.1989  1989-05-26\n"
                          "       4  \xbc\xd0\x90           26.05.1989  1989-05-26\n"
                          "       5  abcdefgh\xc3    26.05.1989  1989-05-26\n"
                          "       6  \xd3\x81\xd4\xb1"
                          "bc         26.05.1989  1989-05-26\n");
}

TEST_F(CliGermanTest, CompatReadsDateArgumentsByTheFormatThenIso) {
    const CliResult result =
        RunCli(folder.Path(), {"compat", "J\xc3\x9cRGEN", "zo\xc3\xab", "6.03.1989", "1989-03-06"},
               German);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    // The mean keeps its decimal point, whatever the locale writes numbers with.
    const std::string row = "1989-03-06     -81        16         70            12  32.7\n";
    EXPECT_EQ(result.out, "Name  Date        Offset  Physical  Emotional  Intellectual  Mean\n"
                          "Zo\xc3\xab   " +
                              row + "      " + row + "      " + row);
}

TEST_F(CliGermanTest, CompatRejectsTheOtherFormatsDateText) {
    // Month first does not read here, and is then taken for a name.
    const CliResult result = RunCli(folder.Path(), {"compat", "05/26/1989", "1989-03-06"}, German);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "No person named 05/26/1989.\n");
}

TEST_F(CliGermanTest, AddWritesTheDateByTheLocalesFormat) {
    const CliResult result = RunCli(folder.Path(), {"add", "\xc3\x84rger", "1.2.1970"}, German);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, "Added '\xc3\x84rger' with the date text '01.02.1970' at position 2\n");
    EXPECT_EQ(folder.Get("name.txt"), "J\xc3\xbcrgen\r\nZo\xc3\xab\r\n\xc3\x84rger\r\n");
    EXPECT_EQ(folder.Get("date.txt"), "26.05.1989\r\n6.3.1989\r\n01.02.1970\r\n");
}

// The Swiss French format puts a blank after each full stop: what add writes, list reads back.
TEST(CliSwissFrenchTest, AddedDatesReadBack) {
    TempFolder folder;
    const CliRunOptions swissFrench{"fr_CH.UTF-8", ""};
    const CliResult added = RunCli(folder.Path(), {"add", "Eva", "1990-03-01"}, swissFrench);
    EXPECT_EQ(added.exitStatus, 0) << added.err;
    EXPECT_EQ(folder.Get("date.txt"), "01. 03. 1990\r\n");
    const CliResult listed = RunCli(folder.Path(), {"list"}, swissFrench);
    EXPECT_EQ(listed.exitStatus, 0) << listed.err;
    EXPECT_EQ(listed.out, "Position  Name  Date text     Reads as\n"
                          "       0  Eva   01. 03. 1990  1990-03-01\n");
}

TEST(CliOutputTest, OutputThatCannotBeWrittenIsAFailure) {
    TempFolder folder;
    folder.Put("name.txt", "Anna\r\n");
    folder.Put("date.txt", "03/01/1990\r\n");
    const CliResult result = RunCli(folder.Path(), {"list"}, {"C", "/dev/full"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "Stream write error.\n");
}

TEST(CliHelpTest, ProgramHelpNamesEveryCommand) {
    TempFolder folder;
    const CliResult result = RunCli(folder.Path(), {"--help"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, "");
    for (const char* command : {"compat", "list", "add", "rank", "matrix"})
        EXPECT_NE(result.out.find(std::string("\n  ") + command + " "), std::string::npos)
            << command;
    EXPECT_NE(result.out.find("A PERSON is a date or a listed name."), std::string::npos);
    EXPECT_NE(result.out.find("Exit status: 0 on success"), std::string::npos);
}

TEST(CliHelpTest, EachCommandHasItsHelp) {
    TempFolder folder;
    for (const char* command : {"compat", "list", "add", "rank", "matrix"}) {
        const CliResult result = RunCli(folder.Path(), {command, "--help"});
        EXPECT_EQ(result.exitStatus, 0) << command;
        EXPECT_NE(result.out.find(std::string("Usage: keldora-cli ") + command), std::string::npos)
            << result.out;
    }
}

} // namespace
} // namespace keldora::test
