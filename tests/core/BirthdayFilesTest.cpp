// The readers of other programs' birthday files, on samples shaped as address books, phones,
// spreadsheets and calendars write them: every birthday found with its line, every record left
// out with its line and reason.
#include "CsvFile.h"
#include "ICalendarFile.h"
#include "VCardFile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace keldora::test {
namespace {

// Chooses the reader a sample goes through; of the three calls in the test, only the one for CSV
// also takes columns, a date format and a year.
enum class Reader { VCard, Csv, ICalendar };

// The expected form of a birthday, flat and with the date as text, so that whole lists compare
// with == and print readably when they differ.
struct Found {
    std::size_t line;
    std::string name;
    std::string date; // YYYY-MM-DD
    bool operator==(const Found&) const = default;
};

struct Skipped {
    std::size_t line;
    std::string reason;
    bool operator==(const Skipped&) const = default;
};

// GoogleTest finds these overloads by argument-dependent lookup, so they must stay in the
// namespace of the types they print.
void PrintTo(const Found& found, std::ostream* os) {
    *os << found.line << " '" << found.name << "' " << found.date;
}
void PrintTo(const Skipped& skipped, std::ostream* os) {
    *os << skipped.line << " " << skipped.reason;
}

// One sample file with all that its reader must report. Both lists are in file order and complete,
// so a record missing from both expectations fails the test as surely as a wrong one.
struct SampleCase {
    std::string file; // in samples/
    Reader reader;
    std::vector<Found> found;
    std::vector<Skipped> skipped;
};

// Without this a failure would show the parameter as a dump of its bytes.
void PrintTo(const SampleCase& sample, std::ostream* os) {
    *os << sample.file;
}

// Found and skipped lines of a file interleave: contacts-4.0.vcf has records at 1, 6, 11, 17 and
// 22, and only the one at 11 is found. A literal is split after a hex escape when a letter such as
// b follows, since the escape would otherwise take in that letter as a further digit.
const SampleCase Samples[] = {
    {"phone-2.1.vcf",
     Reader::VCard,
     {{1, "J\xc3\xbcrgen M\xc3\xbcller", "1985-11-20"},
      // No FN: N's parts as given name, then family name; CHARSET converted to UTF-8.
      {8, "\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd \xd0\x9f\xd0\xb5\xd1\x82\xd1\x80\xd0\xbe\xd0\xb2",
       "1979-04-12"},
      // The encoding named bare, as vCard 2.1 allows.
      {19,
       "\xc3\x85sa \xc3\x96"
       "berg",
       "1990-01-01"}},
     {{13, "'Norbert Nobody' has no birthday (BDAY)"}}},
    {"address-book-3.0.vcf",
     Reader::VCard,
     {{1, "Dora Lind", "1992-07-15"},
      // Folded: the blank that starts the next line is the fold, the second one is text.
      {19, "Alexandra Victoria Josephine Stone-Featherington-Smythe of Lower Wallop and District",
       "1961-12-31"}},
     {{11, "'Emil Berg': a birthday without a year ('1604-02-29') cannot be listed"}}},
    {"contacts-4.0.vcf",
     Reader::VCard,
     {{11, "Gustav", "1993-01-02"}},
     {{1, "'Frida': a birthday without a year ('--0102') cannot be listed"},
      {6, "the birthday of 'Great-grandfather' is no date: 'circa 1800'"},
      {17, "'Hanna': '19930231' is not a valid date"},
      {22, "the card is not closed (END:VCARD)"}}},
    {"contacts-export.csv",
     Reader::Csv,
     {{2, "Dora Lind", "1992-07-15"}, {4, "Jo, Jr. Quincy", "1970-01-01"}},
     {{3, "'Emil Berg': a birthday without a year ('--02-29') cannot be listed"},
      {7, "'Frida' has no birth date"}}},
    {"calendar.ics",
     Reader::ICalendar,
     {{13, "Dora Lind", "1992-07-15"}, {37, "Emil Berg, the younger", "1988-02-29"}},
     {{25, "'Annual review' is not an all-day event"},
      {31, "'Bins out' is not a yearly event"},
      {43, "'Dentist' is not a yearly event"}}},
};

class BirthdayFilesTest : public testing::TestWithParam<SampleCase> {};

TEST_P(BirthdayFilesTest, FindsEachBirthdayAndSaysWhyTheOthersAreLeftOut) {
    const SampleCase& sample = GetParam();
    const std::string text = ReadBytes(std::filesystem::path(KELDORA_TEST_SAMPLES) / sample.file);
    const ShortDateFormat format{"M/d/yyyy", '/'};
    BirthdayRecords records;
    switch (sample.reader) {
    case Reader::VCard:
        records = ReadVCards(text);
        break;
    case Reader::Csv:
        records = ReadCsv(text, CsvColumns{}, format, 2025);
        break;
    case Reader::ICalendar:
        records = ReadICalendar(text);
        break;
    }
    // The reader's records are brought to the expected types, keeping their order, so that one
    // comparison covers line, name and date of them all.
    std::vector<Found> found;
    for (const FoundBirthday& each : records.found)
        found.push_back({each.line, each.birthday.name, IsoDate(each.birthday.date)});
    std::vector<Skipped> skipped;
    for (const SkippedRecord& each : records.skipped)
        skipped.push_back({each.line, each.reason});
    EXPECT_EQ(found, sample.found);
    EXPECT_EQ(skipped, sample.skipped);
}

// GoogleTest allows only letters, digits and underscores in a test name, so phone-2.1.vcf becomes
// phone_2_1_vcf. Names must also be unique: two files that differ only in punctuation would clash.
// The cast is needed because isalnum is undefined for negative char values.
INSTANTIATE_TEST_SUITE_P(Samples, BirthdayFilesTest, testing::ValuesIn(Samples),
                         [](const testing::TestParamInfo<SampleCase>& param) {
                             std::string name = param.param.file;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

TEST(CsvTest, RecordsFollowRfc4180) {
    const std::vector<CsvRecord> records =
        ReadCsvRecords("a,\"b,c\",\"d\"\"e\"\r\n\"two\r\nlines\",\n\nlast");
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].fields, (std::vector<std::string>{"a", "b,c", "d\"e"}));
    EXPECT_EQ(records[1].line, 2u);
    EXPECT_EQ(records[1].fields, (std::vector<std::string>{"two\r\nlines", ""}));
    EXPECT_EQ(records[3].line, 5u);
    EXPECT_EQ(records[3].fields, (std::vector<std::string>{"last"}));
}

TEST(CsvTest, FailuresSayWhatIsWrong) {
    const ShortDateFormat format{"M/d/yyyy", '/'};
    // Gives back a function instead of reading at once, since the matcher has to make the call
    // itself to catch what it throws. The inner lambda copies the text and columns, so it doesn't
    // depend on the arguments staying alive.
    const auto read = [&](const std::string& text, const CsvColumns& columns) {
        return [=] { ReadCsv(text, columns, format, 2025); };
    };
    // Fields are split at commas only, so this header is a single field, and the message quotes it
    // whole.
    EXPECT_THAT(
        read(ReadBytes(std::filesystem::path(KELDORA_TEST_SAMPLES) / "semicolons.csv"), {}),
        test::FailsWith<ECsvError>(
            "No name column in the header ('Name;Geburtstag'): name it with --name-column"));
    // The text ends while the quote is still open; the message names the line where it opened, not
    // the last one.
    EXPECT_THAT(read("name,date\n\"Dora,1992-07-15\n", {}),
                test::FailsWith<ECsvError>("The quote opened on line 2 is never closed"));
    // The header has two fields, so '4' fits neither as a column's name nor as its position.
    EXPECT_THAT(read("name,born\nDora,1992-07-15\n", {std::nullopt, "4"}),
                test::FailsWith<ECsvError>("The header has no date column '4'"));
}

// Every field of a time part is read and checked, not only its characters.
TEST(IsoBirthdayTest, EveryFieldOfTheTimeIsChecked) {
    // The accepted rows mark the limits: second 60 passes and 61 does not, and hour 24 passes only
    // as 24:00, not with a second added.
    const std::pair<const char*, const char*> cases[] = {
        // text, the reason ("" for a date read; "-" for text that is no date at all)
        {"19900102T000000Z", ""},
        {"1990-01-02T23:59:60", ""},
        {"1990-01-02T24:00", ""},
        {"1990-01-02T12:30:00.250+05:30", ""},
        {"19900102T1230-0800", ""},
        {"19900102T250000", "'19900102T250000' is not a valid time of day"},
        {"1990-01-02T24:00:01", "'1990-01-02T24:00:01' is not a valid time of day"},
        {"1990-01-02T10:60", "'1990-01-02T10:60' is not a valid time of day"},
        {"1990-01-02T10:00:61Z", "'1990-01-02T10:00:61Z' is not a valid time of day"},
        {"19900102T100000+2400", "'19900102T100000+2400' is not a valid time of day"},
        {"19900102T10:00:00:00", "-"},
        {"19900102T1", "-"},
        {"19900102T10.", "-"},
        {"19900102TZ", "-"},
    };
    for (const auto& [text, reason] : cases) {
        const IsoBirthday read = ReadIsoBirthday(text);
        // The date stays the one written: 1990-01-02T24:00 reads as 2 January, not as the 3rd. The
        // string_view makes this a comparison of text, where two const char pointers would compare
        // addresses.
        if (std::string_view(reason).empty()) {
            EXPECT_EQ(read.date, std::chrono::year{1990} / 1 / 2) << text;
        } else {
            EXPECT_FALSE(read.date) << text;
            // An empty reason without a date tells text of another shape from a date whose time is
            // out of range, which carries a message.
            EXPECT_EQ(read.reason, std::string_view(reason) == "-" ? "" : reason) << text;
        }
    }
}

// No reader holds a line past its bound, however the file is made; each says which line.
TEST(ReaderBoundsTest, ALineOrRecordPastTheBoundFailsNamingItsLine) {
    const std::string longValue(MaxRecordBytes, 'x');
    // Checks the line number held by the exception, apart from the wording of its message.
    const auto failsAt = [](std::size_t line) {
        return testing::Throws<ELineTooLongError>(
            testing::Property(&ELineTooLongError::Line, line));
    };
    EXPECT_THAT([&] { ReadCsvRecords("name,date\n\"" + longValue + "\",1990-01-02\n"); },
                failsAt(2));
    // As many commas as the limit make one field more than it: 1024 commas separate 1025 fields.
    EXPECT_THAT([&] { ReadCsvRecords("a,b\n" + std::string(MaxRecordFields, ',') + "\n"); },
                failsAt(2));
    EXPECT_THAT([&] { ReadCsvRecords("a,b\n" + std::string(MaxRecordFields, ',') + "\n"); },
                test::FailsWith<ELineTooLongError>("Line 2: the record has more than 1024 fields"));
    // Folded: the parts joined go past the bound.
    const std::string folded = "BEGIN:VCARD\r\nFN:" + longValue.substr(0, MaxRecordBytes / 2) +
                               "\r\n " + longValue.substr(0, MaxRecordBytes / 2) + "\r\n";
    EXPECT_THAT([&] { ReadVCards(folded); }, failsAt(2));
    EXPECT_THAT([&] { ReadVCards(folded); },
                test::FailsWith<ELineTooLongError>("Line 2 is longer than 1 MiB"));
    EXPECT_THAT([&] { ReadICalendar("BEGIN:VCALENDAR\nX:" + longValue + "\n"); }, failsAt(2));
    // At the bound itself, each reads.
    EXPECT_EQ(ReadCsvRecords("a," + std::string(MaxRecordBytes - 2, 'x')).size(), 1u);
    // One comma fewer than the limit gives exactly the 1024 fields allowed.
    EXPECT_EQ(ReadCsvRecords(std::string(MaxRecordFields - 1, ',')).size(), 1u);
    // FN: takes three bytes, so the line is exactly as long as allowed. The card has no birthday,
    // and its one skipped entry shows that it was read to the end.
    EXPECT_EQ(ReadVCards("BEGIN:VCARD\nFN:" + std::string(MaxRecordBytes - 3, 'x') + "\nEND:VCARD")
                  .skipped.size(),
              1u);
}

// However short its lines, a CSV file's records never take more than a small multiple of it.
TEST(ReaderBoundsTest, ShortRecordsStayWithinAMultipleOfTheText) {
    // A blank line is a record of its own, so this text asks for a record per byte; the reader
    // must give up before the last line.
    const std::string blankLines(4 * 1024 * 1024, '\n');
    EXPECT_THAT([&] { ReadCsvRecords(blankLines); },
                testing::Throws<ELineTooLongError>(
                    testing::Property(&ELineTooLongError::Line, testing::Lt(blankLines.size()))));
    // A list of ordinary birthdays is far within it.
    std::string people = "name,date\n";
    // Lines of 22 bytes, so the same 4 MiB hold about 190,650 records here instead of over four
    // million.
    while (people.size() < 4 * 1024 * 1024)
        people += "Anna Maria,1990-01-02\n";
    EXPECT_NO_THROW(ReadCsvRecords(people));
}

TEST(Utf8Test, OnlyWellFormedTextIsUtf8) {
    // The refused sequences sit just outside the limits: e0 9f bf would be U+07FF, which fits in
    // two bytes, ed a0 80 would be U+D800, and f4 90 80 80 would be U+110000.
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"J\xc3\xbcrgen \xe2\x82\xac \xf0\x9f\x8e\x82", true},
        {"\xed\x9f\xbf\xf4\x8f\xbf\xbf", true}, // the last before the surrogates, U+10FFFF
        {"J\xfcrgen", false},                   // Latin-1
        {"\xc8\xe2\xe0\xed", false},            // CP1251
        {"\xc0\xaf", false},                    // overlong
        {"\xe0\x9f\xbf", false},                // overlong
        {"\xed\xa0\x80", false},                // a surrogate
        {"\xf4\x90\x80\x80", false},            // past U+10FFFF
        {"\xe2\x82", false},                    // cut short
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(IsValidUtf8(text), valid) << testing::PrintToString(text);
}

} // namespace
} // namespace keldora::test
