// Hostile names, files and targets, as a careless or hostile hand makes them: links onto the
// lists, character sets that are not ASCII-compatible, escapes in what is shown, lists in another
// character set than JSON's, files without end. Each row gives both list files before and after,
// byte for byte, with the output, the errors and the exit status.
#include "CliRun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace keldora::test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

struct Lists {
    std::string names;
    std::string dates;
};

struct HostileCase {
    std::string name;
    Lists before;
    std::vector<std::string> arguments;
    int exitStatus;
    std::string out;
    std::string err;
    std::optional<Lists> after = std::nullopt; // nothing: both files exactly as before
    std::string locale = "C";
    // What the folder holds besides the lists (links, other files), made before the run.
    std::function<void(const fs::path&)> setUp = {};
    // Standard output goes to this file of the folder, opened for writing but not emptied.
    std::string stdoutFile = {};
};

void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

const Lists Listed{"Anna\r\nBoris\r\n", "03/01/1990\r\n03/01/1991\r\n"};
const std::string UsageHint = "Run with --help for more information.\n";
const std::string NotAsciiCompatible =
    " is not ASCII-compatible: line ends, digits and ASCII letters would not stay as they are.\n";
// "Пётр" in CP1251 and in UTF-8; 0x98 is no character of CP1251.
const std::string PyotrCp1251 = "\xCF\xB8\xF2\xF0";
const std::string PyotrUtf8 = "\xD0\x9F\xD1\x91\xD1\x82\xD1\x80";
const Lists Russian{PyotrCp1251 + "\r\nX\x98Y\r\nZ\x98\r\n",
                    "01.03.1990\r\n01.03.1991\r\n01.03.1992\r\n"};
// In the language of the locale, Russian, in its character set.
const std::string Cp1251Warning =
    "\xCF\xF0\xE5\xE4\xF3\xEF\xF0\xE5\xE6\xE4\xE5\xED\xE8\xE5: \xE8\xEC\xFF \xE8"
    "\xEB\xE8 \xF2\xE5\xEA\xF1\xF2 \xE4\xE0\xF2\xFB \xED\xE5 \xEF\xF0\xE5\xEE"
    "\xE1\xF0\xE0\xE7\xF3\xE5\xF2\xF1\xFF \xE8\xE7 CP1251 \xE2 UTF-8; \xEA\xE0"
    "\xE6\xE4\xFB\xE9 \xED\xE5\xEF\xF0\xE5\xEE\xE1\xF0\xE0\xE7\xF3\xE5\xEC\xFB"
    "\xE9 \xE1\xE0\xE9\xF2 \xE7\xE0\xEF\xE8\xF1\xFB\xE2\xE0\xE5\xF2\xF1\xFF \xEA"
    "\xE0\xEA U+FFFD.\n";

std::function<void(const fs::path&)> Link(std::string target, std::string link) {
    return [=](const fs::path& folder) {
        fs::create_directories((folder / link).parent_path());
        fs::create_symlink(target, folder / link);
    };
}

std::function<void(const fs::path&)> Put(std::string file, std::string bytes) {
    return [=](const fs::path& folder) { WriteBytes(folder / file, bytes); };
}

// A name of each kind a table measures its own way: printable ASCII, letters of two bytes, wide
// CJK and Hangul, a combining mark, a bidirectional override and a line separator (shown as '?'),
// names that fill sixteen bytes or cut a letter or a lead byte at the sixteenth, a C1 control, an
// emoji, and two-byte letters of another script.
const Lists EveryWidth{
    "Anna\r\nZo\xc3\xab\r\n\xe6\x9d\x8e\xe5\xb0\x8f\xe9\xbe\x8d\r\n"
    "\xea\xb9\x80\xeb\xaf\xbc\xec\xa4\x80\r\ne\xcc\x81\r\na\xe2\x80\xae"
    "b\r\n"
    "x\xe2\x80\xa8y\r\n1234567890123456\r\n123456789012345\xd0\x96\r\n"
    "123456789012345\xd0\r\nC1 \xc2\x85\r\n\xf0\x9f\x98\x80\r\n\xd8\xb9\xd9\x84\xd9\x8a\r\n",
    "03/01/1990\r\n11/20/1985\r\n03/01/1991\r\n03/01/1990\r\n11/20/1985\r\n03/01/1991\r\n"
    "03/01/1990\r\n11/20/1985\r\n03/01/1991\r\n03/01/1990\r\n11/20/1985\r\n03/01/1991\r\n"
    "13/45/1990\r\n"};

const HostileCase Cases[] = {
    // Output files never land on the lists, whatever path, link or hard link leads there.
    {"chart_svg_through_a_link_onto_date_txt",
     Listed,
     {"chart", "Anna", "-o", "plot.svg"},
     1,
     "",
     "Refusing to write the chart over the list file date.txt.\n",
     std::nullopt,
     "C",
     Link("date.txt", "plot.svg")},
    {"chart_png_through_a_link_onto_name_txt",
     Listed,
     {"chart", "Anna", "-o", "plot.png"},
     1,
     "",
     "Refusing to write the chart over the list file name.txt.\n",
     std::nullopt,
     "C",
     Link("name.txt", "plot.png")},
    {"chart_pdf_onto_a_hard_link_of_name_txt",
     Listed,
     {"chart", "Anna", "-o", "plot.pdf"},
     1,
     "",
     "Refusing to write the chart over the list file name.txt.\n",
     std::nullopt,
     "C",
     [](const fs::path& folder) {
         fs::create_hard_link(folder / "name.txt", folder / "plot.pdf");
     }},
    {"export_through_a_chain_of_links_from_a_subfolder",
     Listed,
     {"export", "--format", "csv", "-o", "out.csv"},
     1,
     "",
     "Refusing to export over the list file date.txt.\n",
     std::nullopt,
     "C",
     [](const fs::path& folder) {
         Link("sub/link.csv", "out.csv")(folder);
         Link("../date.txt", "sub/link.csv")(folder);
     }},
    {"export_by_a_path_out_of_a_subfolder",
     Listed,
     {"export", "--format", "json", "-o", "sub/../name.txt"},
     1,
     "",
     "Refusing to export over the list file name.txt.\n",
     std::nullopt,
     "C",
     [](const fs::path& folder) { fs::create_directory(folder / "sub"); }},
    {"standard_output_onto_name_txt",
     Listed,
     {"list"},
     1,
     "",
     "Refusing to run with standard output writing to the list file name.txt.\n",
     std::nullopt,
     "C",
     {},
     "name.txt"},

    // Only ASCII-compatible sets convert: the line ends, digits and ASCII names stay as they are.
    // In an English locale, whose messages these are.
    {"repair_from_utf7_that_would_put_a_line_feed_and_a_nul_in_names",
     {"Anna\r\nBo+AAo-ris\r\nCl+AAA-ara\r\n", "03/01/1990\r\n03/01/1991\r\n03/01/1992\r\n"},
     {"repair", "--from-charset", "UTF-7"},
     1,
     "",
     "The character set UTF-7" + NotAsciiCompatible,
     std::nullopt,
     "en_US.UTF-8"},
    {"repair_from_utf16",
     Listed,
     {"repair", "--from-charset", "UTF-16"},
     1,
     "",
     "The character set UTF-16" + NotAsciiCompatible,
     std::nullopt,
     "en_US.UTF-8"},
    {"repair_from_ebcdic",
     Listed,
     {"repair", "--from-charset", "IBM037"},
     1,
     "",
     "The character set IBM037" + NotAsciiCompatible,
     std::nullopt,
     "en_US.UTF-8"},
    // ISIRI-3342 keeps ASCII, yet reads 0x8A as a line feed, 0x8D as a carriage return and 0x80
    // as a NUL.
    {"repair_from_a_set_that_makes_a_line_feed_in_a_name",
     {"Anna\r\nBo\x8Aris\r\n", Listed.dates},
     {"repair", "--from-charset", "ISIRI-3342"},
     1,
     "",
     "name.txt position 1: converted from ISIRI-3342, the entry would hold a line feed; nothing "
     "was converted.\n",
     std::nullopt,
     "en_US.UTF-8"},
    {"repair_from_a_set_that_makes_a_nul_in_a_date_text",
     {Listed.names, "03/01/1990\r\n03/01/1991\x80\r\n"},
     {"repair", "--from-charset", "ISIRI-3342"},
     1,
     "",
     "date.txt position 1: converted from ISIRI-3342, the entry would hold a NUL byte; nothing "
     "was converted.\n",
     std::nullopt,
     "en_US.UTF-8"},
    {"repair_from_cp1251_keeps_ascii_names_and_dates_byte_for_byte",
     {PyotrCp1251 + "\r\nAnna\r\n" + PyotrUtf8 + "\r\n", Listed.dates + "03/01/1992\r\n"},
     {"repair", "--from-charset", "CP1251"},
     0,
     "name.txt position 0: '" + PyotrUtf8 + "' converted from CP1251\nname.txt position 2: '" +
         PyotrUtf8 + "' is UTF-8 already and stays as it is\n",
     "",
     Lists{PyotrUtf8 + "\r\nAnna\r\n" + PyotrUtf8 + "\r\n", Listed.dates + "03/01/1992\r\n"},
     "en_US.UTF-8"},

    // What reaches the terminal shows controls and bidirectional overrides as '?'.
    {"export_warning_with_an_escape_and_a_bidi_override_in_a_date_text",
     {"Anna\r\n", "03/01/1990 \x1b[2J\xe2\x80\xae\r\n"},
     {"export", "--format", "csv"},
     1,
     "name,date\r\nAnna,\r\n",
     "Exported without a birth date: position 0 'Anna': '03/01/1990 ?[2J?' is not a valid "
     "date\n1 entry could not be exported whole.\n",
     std::nullopt,
     "en_US.UTF-8"},
    {"export_names_a_file_with_an_escape_safely",
     Listed,
     {"export", "--format", "csv", "-o", "\x1b[2Jout.csv"},
     0,
     "Exported 2 of 2 people to ?[2Jout.csv\n",
     ""},
    {"usage_error_with_an_escape_in_the_command_line",
     Listed,
     {"list", "--b\x1b[31mx\xe2\x80\xae"},
     2,
     "",
     "The following argument was not expected: --b?[31mx?\n" + UsageHint,
     std::nullopt,
     "en_US.UTF-8"},

    // JSON is UTF-8 whatever the locale's set; what does not convert is U+FFFD, warned of once.
    {"list_json_under_cp1251",
     Russian,
     {"list", "--json"},
     0,
     "{\"position\":0,\"name\":\"" + PyotrUtf8 +
         "\",\"date_text\":\"01.03.1990\",\"date\":\"1990-03-01\",\"error\":null}\n"
         "{\"position\":1,\"name\":\"X\xEF\xBF\xBDY\",\"date_text\":\"01.03.1991\","
         "\"date\":\"1991-03-01\",\"error\":null}\n"
         "{\"position\":2,\"name\":\"Z\xEF\xBF\xBD\",\"date_text\":\"01.03.1992\","
         "\"date\":\"1992-03-01\",\"error\":null}\n",
     Cp1251Warning,
     std::nullopt,
     "ru_RU.CP1251"},
    {"rank_json_under_cp1251",
     {PyotrCp1251 + "\r\nAnna\r\n", "01.03.1990\r\n01.03.1990\r\n"},
     {"rank", "Anna", "--json"},
     0,
     "{\"rank\":1,\"position\":0,\"name\":\"" + PyotrUtf8 +
         "\",\"date_text\":\"01.03.1990\",\"date\":\"1990-03-01\",\"offset\":0,\"physical\":100,"
         "\"emotional\":100,\"intellectual\":100,\"mean\":100.0,\"error\":null}\n"
         "{\"rank\":2,\"position\":1,\"name\":\"Anna\",\"date_text\":\"01.03.1990\","
         "\"date\":\"1990-03-01\",\"offset\":0,\"physical\":100,\"emotional\":100,"
         "\"intellectual\":100,\"mean\":100.0,\"error\":null}\n",
     "",
     std::nullopt,
     "ru_RU.CP1251"},
    {"compat_json_under_cp1251",
     {PyotrCp1251 + "\r\nAnna\r\n", "01.03.1990\r\n01.03.1990\r\n"},
     {"compat", "Anna", PyotrCp1251, "--json"},
     0,
     "{\"name\":\"" + PyotrUtf8 +
         "\",\"date\":\"1990-03-01\",\"offset\":0,\"physical\":100,\"emotional\":100,"
         "\"intellectual\":100,\"mean\":100.0}\n",
     "",
     std::nullopt,
     "ru_RU.CP1251"},

    {"list_lines_up_names_of_every_width",
     EveryWidth,
     {"list"},
     0,
     "Position  Name              Date text   Reads as\n"
     "       0  Anna              03/01/1990  1990-03-01\n"
     "       1  Zo\xc3\xab               11/20/1985  1985-11-20\n"
     "       2  \xe6\x9d\x8e\xe5\xb0\x8f\xe9\xbe\x8d            03/01/1991  1991-03-01\n"
     "       3  \xea\xb9\x80\xeb\xaf\xbc\xec\xa4\x80            03/01/1990  1990-03-01\n"
     "       4  e\xcc\x81                 11/20/1985  1985-11-20\n"
     "       5  a?b               03/01/1991  1991-03-01\n"
     "       6  x?y               03/01/1990  1990-03-01\n"
     "       7  1234567890123456  11/20/1985  1985-11-20\n"
     "       8  123456789012345\xd0\x96  03/01/1991  1991-03-01\n"
     "       9  123456789012345\xd0  03/01/1990  1990-03-01\n"
     "      10  C1 ?              11/20/1985  1985-11-20\n"
     "      11  \xf0\x9f\x98\x80                03/01/1991  1991-03-01\n"
     "      12  \xd8\xb9\xd9\x84\xd9\x8a               13/45/1990  '13/45/1990' is not a valid "
     "date\n",
     "",
     std::nullopt,
     "C.UTF-8"},
    {"rank_lines_up_names_of_every_width_and_numbers_of_each_sign",
     EveryWidth,
     {"rank", "1990-03-01"},
     0,
     "Position  Name              Date        Offset  Physical  Emotional  Intellectual   Mean\n"
     "       0  Anna              1990-03-01       0       100        100           100  100.0\n"
     "       3  \xea\xb9\x80\xeb\xaf\xbc\xec\xa4\x80            1990-03-01       0       100       "
     " 100"
     "           100  100.0\n"
     "       6  x?y               1990-03-01       0       100        100           100  100.0\n"
     "       9  123456789012345\xd0  1990-03-01       0       100        100           100  100.0\n"
     "       1  Zo\xc3\xab               1985-11-20   -1562        86         88            80   "
     "84.7\n"
     "       4  e\xcc\x81                 1985-11-20   -1562        86         88            80   "
     "84.7\n"
     "       7  1234567890123456  1985-11-20   -1562        86         88            80   84.7\n"
     "      10  C1 ?              1985-11-20   -1562        86         88            80   84.7\n"
     "       2  \xe6\x9d\x8e\xe5\xb0\x8f\xe9\xbe\x8d            1991-03-01     365        18       "
     "  68"
     "            98   61.3\n"
     "       5  a?b               1991-03-01     365        18         68            98   61.3\n"
     "       8  123456789012345\xd0\x96  1991-03-01     365        18         68            98   "
     "61.3\n"
     "      11  \xf0\x9f\x98\x80                1991-03-01     365        18         68            "
     "98"
     "   61.3\n"
     "\n"
     "Not ranked, their date text does not read:\n"
     "Position  Name  Date text   Reason\n"
     "      12  \xd8\xb9\xd9\x84\xd9\x8a   13/45/1990  '13/45/1990' is not a valid date\n",
     "",
     std::nullopt,
     "C.UTF-8"},

    // Every reader is bounded, and every field of a date is checked.
    {"import_a_csv_header_of_commas_only",
     Listed,
     {"import", "wide.csv"},
     1,
     "",
     "Line 1: the record has more than 1024 fields.\n",
     std::nullopt,
     "C",
     Put("wide.csv", std::string(32 * 1024, ',') + "\n")},
    {"import_a_vcard_line_past_the_bound",
     Listed,
     {"import", "long.vcf"},
     1,
     "",
     "Line 2 is longer than 1 MiB.\n",
     std::nullopt,
     "C",
     Put("long.vcf",
         "BEGIN:VCARD\r\nPHOTO:" + std::string(1024 * 1024, 'A') + "\r\nEND:VCARD\r\n")},
    {"import_a_json_item_nested_past_an_export",
     Listed,
     {"import", "deep.json"},
     1,
     "",
     "Item 1 is nested more deeply than an export writes.\n",
     std::nullopt,
     "C",
     Put("deep.json", "[{\"name\":" + std::string(100000, '[') + "]}]")},
    {"import_a_device",
     Listed,
     {"import", "/dev/zero", "--format", "csv"},
     1,
     "",
     "Cannot import /dev/zero: it is a device, not a file.\n"},
    {"import_a_file_past_the_bound",
     Listed,
     {"import", "big.csv"},
     1,
     "",
     "Cannot import big.csv: it holds more than 256 MiB, more than any file of birthdays.\n",
     std::nullopt,
     "C",
     [](const fs::path& folder) {
         fs::resize_file((WriteBytes(folder / "big.csv", ""), folder / "big.csv"),
                         257 * 1024 * 1024);
     }},
    {"import_a_birthday_at_hour_25",
     Listed,
     {"import", "hour.vcf"},
     0,
     "Skipped line 1: 'Dora': '19920715T250000' is not a valid time of day\n"
     "Added 'Eve' with the date text '07/15/1992' at position 2\n"
     "Added 1 person, skipped 1\n",
     "",
     Lists{Listed.names + "Eve\r\n", Listed.dates + "07/15/1992\r\n"},
     "C",
     Put("hour.vcf", "BEGIN:VCARD\r\nFN:Dora\r\nBDAY:19920715T250000\r\nEND:VCARD\r\n"
                     "BEGIN:VCARD\r\nFN:Eve\r\nBDAY:19920715T235960Z\r\nEND:VCARD\r\n")},
};

class CliHostileTest : public testing::TestWithParam<HostileCase> {};

TEST_P(CliHostileTest, BothListsAsExpectedAndTheMessageShownSafely) {
    const HostileCase& c = GetParam();
    TempFolder folder;
    folder.Put("name.txt", c.before.names);
    folder.Put("date.txt", c.before.dates);
    if (c.setUp)
        c.setUp(folder.Path());
    CliRunOptions options{c.locale, ""};
    if (!c.stdoutFile.empty())
        options.stdoutPath = (folder.Path() / c.stdoutFile).string();

    const CliResult result = RunCli(folder.Path(), c.arguments, options);

    EXPECT_EQ(result.exitStatus, c.exitStatus);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    const Lists expected = c.after.value_or(c.before);
    EXPECT_EQ(folder.Get("name.txt"), expected.names) << "name.txt";
    EXPECT_EQ(folder.Get("date.txt"), expected.dates) << "date.txt";
}

INSTANTIATE_TEST_SUITE_P(Hostile, CliHostileTest, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<HostileCase>& param) {
                             return param.param.name;
                         });

// A FIFO whose writer never stops is read up to the bound, then refused.
TEST(CliHostileInputTest, AFifoThatNeverEndsIsReadOnlyUpToTheBound) {
    TempFolder folder;
    folder.Put("name.txt", Listed.names);
    folder.Put("date.txt", Listed.dates);
    const fs::path fifo = folder.Path() / "endless.csv";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::signal(SIGPIPE, SIG_IGN); // the reader's end closes while the writer writes
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        // Opened once the program opens its end; never left waiting if it does not.
        int fd = -1;
        while (fd < 0 && !stop) {
            fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd < 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (fd < 0)
            return;
        ::fcntl(fd, F_SETFL, 0);
        const std::string chunk(64 * 1024, ',');
        while (::write(fd, chunk.data(), chunk.size()) > 0) {
        }
        ::close(fd);
    });
    const CliResult result = RunCli(folder.Path(), {"import", "endless.csv"});
    stop = true;
    writer.join();
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "Cannot import endless.csv: it holds more than 256 MiB, more than any "
                          "file of birthdays.\n");
    EXPECT_EQ(folder.Get("name.txt"), Listed.names);
    EXPECT_EQ(folder.Get("date.txt"), Listed.dates);
}

// A list file larger than the machine's memory is named with its size, not "Unable to insert a
// line".
TEST(CliHostileInputTest, AListTooBigToHoldIsNamedWithItsSize) {
    TempFolder folder;
    folder.Put("date.txt", Listed.dates);
    const auto memory = static_cast<std::uintmax_t>(::sysconf(_SC_PHYS_PAGES)) *
                        static_cast<std::uintmax_t>(::sysconf(_SC_PAGESIZE));
    WriteBytes(folder.Path() / "name.txt", "Anna\r\n");
    std::error_code error;
    fs::resize_file(folder.Path() / "name.txt", memory + 4096, error); // sparse: no disk taken
    if (error)
        GTEST_SKIP() << "cannot make a sparse file of " << memory << " bytes: " << error.message();
    const CliResult result = RunCli(folder.Path(), {"list"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_THAT(result.err, testing::StartsWith("name.txt is too big to hold in memory: "));
    std::string digits = std::to_string(memory + 4096);
    for (std::size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, ",");
    EXPECT_THAT(result.err, testing::EndsWith(" GiB (" + digits + " bytes)\n"));
    EXPECT_EQ(result.out, "");
    // A change is refused as soon, before the file is read for its digest.
    const CliResult added = RunCli(folder.Path(), {"add", "Eve", "07/15/1992"});
    EXPECT_EQ(added.exitStatus, 1);
    EXPECT_EQ(added.err, result.err);
    EXPECT_EQ(fs::file_size(folder.Path() / "name.txt"), memory + 4096);
    EXPECT_EQ(folder.Get("date.txt"), Listed.dates);
}

} // namespace
} // namespace keldora::test
