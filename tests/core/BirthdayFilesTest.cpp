// The readers of other programs' birthday files, on samples shaped as address books, phones,
// spreadsheets and calendars write them: every birthday found with its line, every record left
// out with its line and reason.
#include "BirthdayCalendars.h"
#include "CsvFile.h"
#include "CsvHeaders.h"
#include "ICalendarFile.h"
#include "VCardFile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace keldora::test {
namespace {

enum class Reader { VCard, Csv, ICalendar };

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

void PrintTo(const Found& found, std::ostream* os) {
    *os << found.line << " '" << found.name << "' " << found.date;
}
void PrintTo(const Skipped& skipped, std::ostream* os) {
    *os << skipped.line << " " << skipped.reason;
}

struct SampleCase {
    std::string file; // in samples/
    Reader reader;
    std::vector<Found> found;
    std::vector<Skipped> skipped;
};

void PrintTo(const SampleCase& sample, std::ostream* os) {
    *os << sample.file;
}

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
    {"address-book-de.csv",
     Reader::Csv,
     // Dotted dates are day first whatever the locale; the parts of a name joined.
     {{2, "J\xc3\xbcrgen M\xc3\xbcller", "1985-11-20"}, {3, "Anna Maria Berg", "1990-04-03"}},
     {{4, "'Kein Datum' has no birth date"},
      {5, "no name"},
      {6, "'Eva Lang': '31.02.1980' is not a valid date"}}},
    {"mail-split-date.csv",
     Reader::Csv,
     {{2, "Dora Lind", "1992-07-15"}},
     {{3, "'Emil Berg': a birthday without a year (month 2, day 29) cannot be listed"},
      {4, "'Frida' has no birth date"},
      {5, "'Gus Holm': '1961-13-1' is not a valid date"}}},
    {"tableur-fr.tsv",
     Reader::Csv,
     // 15/03 can only be day first, so 03/04 is too, though the locale puts the month first.
     {{2,
       "L\xc3\xa9"
       "a Roux",
       "1990-03-15"},
      {3, "Hugo Jean Petit", "1991-04-03"}},
     {{4, "'In\xc3\xa8s Faure' has no birth date"}}},
    {"calendar.ics",
     Reader::ICalendar,
     {{13, "Dora Lind", "1992-07-15"}, {37, "Emil Berg, the younger", "1988-02-29"}},
     {{25, "'Annual review' is not an all-day event"},
      {31, "'Bins out' is not a yearly event"},
      {43, "'Dentist' is not a yearly event"}}},
    // Birthday calendars made by contacts servers from their address books.
    {"birthday-calendars.ics",
     Reader::ICalendar,
     {{5, "Anna Berg", "1990-03-15"},
      {22, "Karl Ode", "1961-12-31"},
      {61, "Emil Kranz", "1988-02-29"},
      {79, "Hugo Brandt", "1975-09-09"},
      {87, "Mira Holt", "1983-04-22"},
      // No server's marks: the summary is the name, as written.
      {117, "\xf0\x9f\x8e\x82 Paul Kern (1980)", "1980-01-01"}},
     {{32, "'Lena Sturm': a birthday without a year cannot be listed"},
      {41, "'Anna Berg': an anniversary, not a birthday"},
      {51, "'Death of Otto Alt': a date of death, not a birthday"},
      {70, "'Ida Wolf': '1990-02-29' is not a valid date"},
      {100, "'Mira Holt': an anniversary, not a birthday"},
      {109, "'Old Neighbour': the event is cancelled"}}},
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
    std::vector<Found> found;
    for (const FoundBirthday& each : records.found)
        found.push_back({each.line, each.birthday.name, IsoDate(each.birthday.date)});
    std::vector<Skipped> skipped;
    for (const SkippedRecord& each : records.skipped)
        skipped.push_back({each.line, each.reason});
    EXPECT_EQ(found, sample.found);
    EXPECT_EQ(skipped, sample.skipped);
}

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
    const auto read = [&](const std::string& text, const CsvColumns& columns) {
        return [=] { ReadCsv(text, columns, format, 2025); };
    };
    EXPECT_THAT(read("Nickname;Geburtstag\nDora;15.07.1992\n", {}),
                test::FailsWith<ECsvError>(
                    "No name column in the header ('Nickname', 'Geburtstag'): name it with "
                    "--name-column"));
    EXPECT_THAT(read("name,date\n\"Dora,1992-07-15\n", {}),
                test::FailsWith<ECsvError>("The quote opened on line 2 is never closed"));
    EXPECT_THAT(read("name,born\nDora,1992-07-15\n", {std::nullopt, "4"}),
                test::FailsWith<ECsvError>("The header has no date column '4'"));
}

// The UIDs of an export, in order.
std::vector<std::string> UidsOf(const std::vector<ExportedPerson>& people) {
    const std::string text = WriteICalendar(people, "20260101T000000Z");
    std::vector<std::string> uids;
    for (std::size_t at = text.find("\r\nUID:"); at != std::string::npos;
         at = text.find("\r\nUID:", at + 1))
        uids.push_back(text.substr(at + 6, text.find("\r\n", at + 2) - at - 6));
    return uids;
}

TEST(BirthdayCalendarsTest, NamesWithoutTheServersDecorations) {
    const std::pair<std::string, std::string> rows[] = {
        {"\xf0\x9f\x8e\x82 Anna Berg (1990)", "Anna Berg"},
        {"Anna Berg (*1990)", "Anna Berg"},
        {"Anna Berg *", "Anna Berg"},
        {"\xf0\x9f\x92\x8d Anna Berg (2015)", "Anna Berg"},
        {"Anna Berg (\xe2\x9a\xad"
         "2015)",
         "Anna Berg"},
        {"Anna Berg's Birthday (1990)", "Anna Berg"},
        {"Anna (the elder)", "Anna (the elder)"}, // brackets that hold no year stay
        {"\xf0\x9f\x8e\x82", "\xf0\x9f\x8e\x82"}, // nothing left: the summary stays
        {"'s Birthday", "'s Birthday"},
    };
    for (const auto& [summary, name] : rows)
        EXPECT_EQ(NameFromMarkedSummary(summary), name) << summary;
}

TEST(ICalendarUidTest, EachPersonHasOneUidInEveryList) {
    using namespace std::chrono;
    const year_month_day born = 1990y / March / 1;
    const struct {
        std::string name;
        std::size_t occurrence;
        std::string uid;
    } rows[] = {
        {"Anna", 1, "19900301-Anna@keldora"},
        {"Anna Berg, Jr.", 1, "19900301-Anna%20Berg%2C%20Jr.@keldora"},
        {"anna", 1, "19900301-anna@keldora"}, // a name of its own, as the list keeps it
        {"A;b\\c:d", 1, "19900301-A%3Bb%5Cc%3Ad@keldora"},
        {"J\xc3\xbcrgen", 1, "19900301-J%C3%BCrgen@keldora"},
        {"Anna", 2, "19900301-Anna+2@keldora"},
        {"Anna+2", 1, "19900301-Anna%2B2@keldora"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(PersonUid(row.name, born, row.occurrence), row.uid) << row.name;

    const ExportedPerson anna{"Anna", born}, boris{"Boris", born}, carl{"Carl", 1988y / May / 5};
    // Another list with other people born the same day; the same list after Anna's removal.
    EXPECT_EQ(UidsOf({anna, boris, carl}),
              (std::vector<std::string>{"19900301-Anna@keldora", "19900301-Boris@keldora",
                                        "19880505-Carl@keldora"}));
    EXPECT_EQ(UidsOf({boris, carl}),
              (std::vector<std::string>{"19900301-Boris@keldora", "19880505-Carl@keldora"}));
    // Listed twice: two events, two UIDs.
    EXPECT_EQ(UidsOf({anna, ExportedPerson{"Nodate", std::nullopt}, anna}),
              (std::vector<std::string>{"19900301-Anna@keldora", "19900301-Anna+2@keldora"}));
}

// The headers of common exports in each language, with the first data row: the person read.
TEST(CsvTest, HeadersOfCommonExports) {
    const ShortDateFormat format{"M/d/yyyy", '/'};
    const std::pair<std::string, std::string> rows[] = {
        {"Name,Given Name,Additional Name,Family Name,Birthday\nDora Lind,Dora,,Lind,1992-07-15",
         "Dora Lind 1992-07-15"},
        {"First Name,Middle Name,Last Name,Birthday\nDora,Maria,Lind,7/15/1992",
         "Dora Maria Lind 1992-07-15"},
        {"Vorname;Nachname;Geburtsdatum\nDora;Lind;15.07.1992", "Dora Lind 1992-07-15"},
        {"Vorname,Nachname,Geburtsjahr,Geburtsmonat,Geburtstag\nDora,Lind,1992,07,15",
         "Dora Lind 1992-07-15"},
        {"Pr\xc3\xa9nom;Nom;Anniversaire\nDora;Lind;15/07/1992", "Dora Lind 1992-07-15"},
        {"Nombre;Segundo nombre;Apellidos;Cumplea\xc3\xb1os\nDora;Mar\xc3\xad"
         "a;Lind;15/07/1992",
         "Dora Mar\xc3\xad"
         "a Lind 1992-07-15"},
        // Имя, Отчество, Фамилия, День рождения, in capitals.
        {"\xd0\x98\xd0\x9c\xd0\xaf;"
         "\xd0\x9e\xd0\xa2\xd0\xa7\xd0\x95\xd0\xa1\xd0\xa2\xd0\x92\xd0\x9e;"
         "\xd0\xa4\xd0\x90\xd0\x9c\xd0\x98\xd0\x9b\xd0\x98\xd0\xaf;"
         "\xd0\x94\xd0\x95\xd0\x9d\xd0\xac "
         "\xd0\xa0\xd0\x9e\xd0\x96\xd0\x94\xd0\x95\xd0\x9d\xd0\x98\xd0\xaf\n"
         "Dora;Petrovna;Lind;15.07.1992",
         "Dora Petrovna Lind 1992-07-15"},
        // The full name wins over the parts; an empty one leaves them to stand in.
        {"Display Name,First Name,Last Name,Birthday\n,Dora,Lind,1992-07-15",
         "Dora Lind 1992-07-15"},
        {"Full name\tFirst name\tDOB\nD. Lind\tDora\t1992-07-15", "D. Lind 1992-07-15"},
    };
    for (const auto& [text, person] : rows) {
        const BirthdayRecords records = ReadCsv(text, {}, format, 2025);
        ASSERT_EQ(records.found.size(), 1u) << text;
        EXPECT_EQ(records.found[0].birthday.name + " " + IsoDate(records.found[0].birthday.date),
                  person)
            << text;
    }
    // Columns of other scripts, named by their headers (姓名, 生日).
    const std::string name = "\xe5\xa7\x93\xe5\x90\x8d", born = "\xe7\x94\x9f\xe6\x97\xa5";
    const BirthdayRecords named =
        ReadCsv(name + "," + born + "\nLi Na,1990-03-15\n", {name, born}, format, 2025);
    ASSERT_EQ(named.found.size(), 1u);
    EXPECT_EQ(named.found[0].birthday.name, "Li Na");
}

// Numeric dates: dotted day first, four digits first year first, slashed by the order given,
// else the one a row proves, else the locale's; the exporters' placeholders are no date.
TEST(CsvTest, NumericDatesAndPlaceholders) {
    const ShortDateFormat monthFirst{"M/d/yyyy", '/'}, dayFirst{"dd/MM/yyyy", '/'};
    const struct {
        std::string dates; // one a row
        const ShortDateFormat& format;
        std::optional<DateOrder> order;
        std::string read; // each row's date, or its reason
    } rows[] = {
        {"03/04/1990", monthFirst, {}, "1990-03-04"},
        {"03/04/1990", dayFirst, {}, "1990-04-03"},
        {"3/4/90", monthFirst, {}, "1990-03-04"},
        {"03.04.1990 1990/04/03 1990-4-3", monthFirst, {}, "1990-04-03 1990-04-03 1990-04-03"},
        {"03/04/1990 15/04/1990", monthFirst, {}, "1990-04-03 1990-04-15"},
        {"03/04/1990 04/15/1990", dayFirst, {}, "1990-03-04 1990-04-15"},
        {"03/04/1990 15/04/1990", monthFirst, DateOrder::MonthDayYear,
         "1990-03-04 '15/04/1990' is not a valid date"},
        {"03/04/1990", monthFirst, DateOrder::DayMonthYear, "1990-04-03"},
        {"90/04/03", monthFirst, DateOrder::YearMonthDay, "1990-04-03"},
        // Rows that prove both orders prove nothing: the locale's order stands.
        {"03/04/1990 15/04/1990 04/15/1990",
         monthFirst,
         {},
         "1990-03-04 '15/04/1990' is not a valid date 1990-04-15"},
        {"0/0/00 00.00.0000 0000-00-00 1/1/4501 4501-01-01",
         monthFirst,
         {},
         "none none none none none"},
    };
    for (const auto& row : rows) {
        std::string text = "name,birthday\n";
        std::istringstream dates(row.dates);
        for (std::string date; dates >> date;)
            text += "P," + date + "\n";
        const BirthdayRecords records = ReadCsv(text, {}, row.format, 2025, row.order);
        std::vector<std::pair<std::size_t, std::string>> read;
        for (const FoundBirthday& found : records.found)
            read.emplace_back(found.line, IsoDate(found.birthday.date));
        for (const SkippedRecord& skipped : records.skipped)
            read.emplace_back(skipped.line, skipped.reason == "'P' has no birth date"
                                                ? "none"
                                                : skipped.reason.substr(5));
        std::sort(read.begin(), read.end());
        std::string got;
        for (const auto& [line, each] : read)
            got += (got.empty() ? "" : " ") + each;
        EXPECT_EQ(got, row.read) << row.dates;
    }
}

TEST(CsvTest, HeaderKeysKeepLettersInLowerCase) {
    const std::pair<std::string, std::string> rows[] = {
        {"Date of Birth", "dateofbirth"},
        {"date_of_birth", "dateofbirth"},
        {"PR\xc3\x89NOM", "pr\xc3\xa9nom"},
        {"\xd0\x81\xd0\x9b\xd0\x9a\xd0\x90", "\xd1\x91\xd0\xbb\xd0\xba\xd0\xb0"}, // ЁЛКА
        {"\xef\xbb\xbfName\xc2\xa0(1)", "name1"},
        {"\xe8\xa0\xb6 \xe2\x80\x94 \xf0\x9f\x8e\x82", "\xe8\xa0\xb6\xf0\x9f\x8e\x82"},
    };
    for (const auto& [header, key] : rows)
        EXPECT_EQ(HeaderKey(header), key) << header;
}

TEST(CsvTest, DelimiterIsTheMarkOfTheHeaderLine) {
    const std::pair<std::string, char> rows[] = {
        {"name,date\n", ','},
        {"name;date\n", ';'},
        {"name\tdate\n", '\t'},
        {"\"Berg, Anna\";date;x\n", ';'}, // a comma inside quotes counts for nothing
        {"name;first,last;date\n", ';'},
        {"name\n", ','},
        {"\xef\xbb\xbfVorname;Nachname\r\n", ';'},
    };
    for (const auto& [text, delimiter] : rows)
        EXPECT_EQ(SniffCsvDelimiter(text), delimiter) << text;
}

// Every field of a time part is read and checked, not only its characters.
TEST(IsoBirthdayTest, EveryFieldOfTheTimeIsChecked) {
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
        if (std::string_view(reason).empty()) {
            EXPECT_EQ(read.date, std::chrono::year{1990} / 1 / 2) << text;
        } else {
            EXPECT_FALSE(read.date) << text;
            EXPECT_EQ(read.reason, std::string_view(reason) == "-" ? "" : reason) << text;
        }
    }
}

// No reader holds a line past its bound, however the file is made; each says which line.
TEST(ReaderBoundsTest, ALineOrRecordPastTheBoundFailsNamingItsLine) {
    const std::string longValue(MaxRecordBytes, 'x');
    const auto failsAt = [](std::size_t line) {
        return testing::Throws<ELineTooLongError>(
            testing::Property(&ELineTooLongError::Line, line));
    };
    EXPECT_THAT([&] { ReadCsvRecords("name,date\n\"" + longValue + "\",1990-01-02\n"); },
                failsAt(2));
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
    EXPECT_EQ(ReadCsvRecords(std::string(MaxRecordFields - 1, ',')).size(), 1u);
    EXPECT_EQ(ReadVCards("BEGIN:VCARD\nFN:" + std::string(MaxRecordBytes - 3, 'x') + "\nEND:VCARD")
                  .skipped.size(),
              1u);
}

// However short its lines, a CSV file's records never take more than a small multiple of it.
TEST(ReaderBoundsTest, ShortRecordsStayWithinAMultipleOfTheText) {
    const std::string blankLines(4 * 1024 * 1024, '\n');
    EXPECT_THAT([&] { ReadCsvRecords(blankLines); },
                testing::Throws<ELineTooLongError>(
                    testing::Property(&ELineTooLongError::Line, testing::Lt(blankLines.size()))));
    // A list of ordinary birthdays is far within it.
    std::string people = "name,date\n";
    while (people.size() < 4 * 1024 * 1024)
        people += "Anna Maria,1990-01-02\n";
    EXPECT_NO_THROW(ReadCsvRecords(people));
}

TEST(Utf8Test, OnlyWellFormedTextIsUtf8) {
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
