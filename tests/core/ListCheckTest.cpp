// The checks over lists long enough to be read in pieces on several threads: every repeated name
// finds the first of its group and the first earlier one of the same day, however many share
// either, and an import finds the people listed already among many of one day.
#include "ListCheck.h"
#include "CaseCompare.h"
#include "DateText.h"
#include "DateValue.h"
#include "ListChanges.h"
#include "SafeText.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace keldora {
namespace {

using namespace std::chrono;

const ShortDateFormat Mdy = ShortDateFormatFromPosix("%m/%d/%Y");
constexpr year_month_day Today{year{2024}, month{6}, day{1}};

std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// 40,000 people of 300 names in mixed case, with a few spellings of each of five days and dates
// that do not read, or lie in the future.
PeopleLists ManyRepeats() {
    const char* dates[]{"03/01/1990", "3/1/1990",  "11/20/1985", "13/45/1990",
                        "02/29/1996", "2/29/1996", "12/31/2099", "07/04/1970"};
    EntryList names;
    EntryList dateTexts;
    for (std::size_t i = 0; i < 40'000; ++i) {
        std::string name = "Name" + std::to_string(i * 7919 % 300);
        if (i % 3 == 1)
            name = Lower(name);
        else if (i % 3 == 2)
            for (char& c : name)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        names.push_back(i % 1001 == 0 ? std::string() : name);
        dateTexts.push_back(dates[i * 31 % 8]);
    }
    return PeopleLists(std::move(names), std::move(dateTexts));
}

using Found = std::tuple<ProblemKind, std::size_t, std::size_t>; // kind, position, first

// What the check must find, the simple way: names grouped by their lower-case text, and each
// group's positions scanned for the first of the same day.
std::vector<Found> Expected(const PeopleLists& lists) {
    std::map<std::string, std::vector<std::size_t>> groups;
    std::vector<Found> found;
    const auto dayOf = [&](std::size_t position) -> std::optional<sys_days> {
        try {
            return sys_days{
                DecodeDateValue(ParseDateText(lists.dateList[position], Mdy, 2024)).date};
        } catch (const EConvertError&) {
            return std::nullopt;
        }
    };
    for (std::size_t position = 0; position < lists.nameList.size(); ++position) {
        const std::string name(lists.nameList[position]);
        if (name.empty())
            found.emplace_back(ProblemKind::EmptyName, position, 0);
        const std::optional<sys_days> day = dayOf(position);
        if (!day)
            found.emplace_back(ProblemKind::DateDoesNotRead, position, 0);
        else if (*day > sys_days{Today})
            found.emplace_back(ProblemKind::DateInFuture, position, 0);
        std::vector<std::size_t>& earlier = groups[Lower(name)];
        if (!earlier.empty()) {
            std::optional<std::size_t> same;
            for (const std::size_t other : earlier)
                if (day && dayOf(other) == day) {
                    same = other;
                    break;
                }
            if (same)
                found.emplace_back(ProblemKind::SamePerson, position, *same);
            else
                found.emplace_back(ProblemKind::SameName, position, earlier.front());
        }
        earlier.push_back(position);
    }
    return found;
}

TEST(ListChecker, FindsEveryRepeatOfAManyTimesRepeatedNameInOrder) {
    const PeopleLists lists = ManyRepeats();
    std::vector<Found> found;
    for (const ListProblem& problem : CheckPeopleLists(lists, Mdy, 2024, Today))
        found.emplace_back(problem.kind, problem.position.value(),
                           problem.firstPosition.value_or(0));
    EXPECT_EQ(found, Expected(lists));

    // Told in pieces, the problems are the same.
    const ListChecker checker(lists, Mdy, 2024, Today);
    std::vector<ListProblem> pieces = checker.FileProblems();
    for (std::size_t begin = 0; begin < checker.Positions(); begin += 777)
        checker.ProblemsAt(begin, std::min(checker.Positions(), begin + 777), pieces);
    std::vector<Found> inPieces;
    for (const ListProblem& problem : pieces)
        inPieces.emplace_back(problem.kind, problem.position.value(),
                              problem.firstPosition.value_or(0));
    EXPECT_EQ(inPieces, found);

    // As lines, in other pieces, they are the same messages.
    std::string told;
    for (std::size_t i = checker.FileProblems().size(); i < pieces.size(); ++i)
        told += pieces[i].message + "\n";
    std::string lines = "kept\n";
    for (std::size_t begin = 0; begin < checker.Positions(); begin += 1000)
        checker.LinesAt(begin, std::min(checker.Positions(), begin + 1000), lines);
    EXPECT_EQ(lines, "kept\n" + told);
}

// Each name twice, so that the second is reported as a repeat with the name as the messages show
// it: names written as they stand (ASCII, letters with accents, Cyrillic) and names that are not
// (wide characters, a C1 control, bytes that do not decode, a bidirectional override, a tab).
TEST(ListChecker, ShowsEachRepeatedNameAsShownEntryDoes) {
    const std::vector<std::string> names{
        "Anna",           "Zo\u00eb Brun", "\u0411\u043e\u0440\u0438\u0441",
        "\u674e \u96f7",  "c1\u0085x",     "bad\xff\xfe",
        "bidi\u202eevil", "Bo\tris",       "\xd0\x41"};
    for (const char* locale : {"C.UTF-8", "ru_RU.CP1251", "C"}) {
        const test::LocaleScope scope(locale);
        EntryList nameList;
        EntryList dateList;
        for (const std::string& name : names)
            nameList.push_back(name);
        for (const std::string& name : names)
            nameList.push_back(name);
        for (std::size_t i = 0; i < nameList.size(); ++i)
            dateList.push_back(i < names.size() ? "03/01/1990" : "03/02/1990");
        const PeopleLists lists(std::move(nameList), std::move(dateList));
        std::vector<std::string> repeats;
        for (const ListProblem& problem : CheckPeopleLists(lists, Mdy, 2024, Today))
            if (problem.kind == ProblemKind::SameName)
                repeats.push_back(problem.message);
        std::vector<std::string> expected;
        for (std::size_t i = 0; i < names.size(); ++i)
            expected.push_back("position " + std::to_string(names.size() + i) + ": the name '" +
                               ShownEntry(names[i]) + "' stands at position " + std::to_string(i) +
                               " too: a lookup by name finds that one");
        EXPECT_EQ(repeats, expected) << locale;
    }
    const test::LocaleScope scope("C.UTF-8");
    EXPECT_EQ(ShownEntry("c1\u0085x"), "c1?x");
    EXPECT_EQ(ShownEntry("Zo\u00eb Brun"), "Zo\u00eb Brun");
}

// Repeats written otherwise than the first of their group: each is shown as its own bytes ask,
// whether or not the first is shown as it stands, and lines far longer than a name's bytes (a
// control character becomes four) come out whole, told one by one or as lines.
TEST(ListChecker, ShowsARepeatWrittenOtherwiseAsItsOwnBytesAsk) {
    const test::LocaleScope scope("C.UTF-8");
    const std::string controls(300, '\x01');
    const std::vector<std::pair<std::string, std::string>> pairs{
        {"zo\u00eb", "ZO\u00cb"},
        {"\u0431\u043e\u0440\u0438\u0441", "\u0411\u041e\u0420\u0418\u0421"},
        {"tab\tx", "TAB\tX"},
        {"\u212aelvin", "kelvin"}, // the Kelvin sign, then its lower case
        {"k\u212a", "kK"},
        {controls + "Ab", controls + "aB"},
        {"bidi\u202eevil", "BIDI\u202eEVIL"}};
    EntryList nameList;
    EntryList dateList;
    for (int round = 0; round < 2; ++round)
        for (const auto& [first, other] : pairs) {
            ASSERT_TRUE(EqualIgnoringCase(first, other)) << other;
            nameList.push_back(round == 0 ? first : other);
            dateList.push_back(round == 0 ? "03/01/1990" : "03/02/1990");
        }
    const PeopleLists lists(std::move(nameList), std::move(dateList));
    const ListChecker checker(lists, Mdy, 2024, Today);
    std::vector<ListProblem> problems;
    checker.ProblemsAt(0, checker.Positions(), problems);
    std::vector<std::string> repeats;
    std::vector<std::size_t> controlled;
    std::string told;
    for (const ListProblem& problem : problems) {
        if (problem.kind == ProblemKind::SameName)
            repeats.push_back(problem.message);
        if (problem.kind == ProblemKind::ControlCharacter)
            controlled.push_back(problem.position.value());
        told += problem.message + "\n";
    }
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < pairs.size(); ++i)
        expected.push_back("position " + std::to_string(pairs.size() + i) + ": the name '" +
                           ShownEntry(pairs[i].second) + "' stands at position " +
                           std::to_string(i) + " too: a lookup by name finds that one");
    EXPECT_EQ(repeats, expected);
    EXPECT_EQ(controlled, (std::vector<std::size_t>{2, 5, 9, 12}));
    for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, checker.Positions()}) {
        std::string lines;
        for (std::size_t begin = 0; begin < checker.Positions(); begin += piece)
            checker.LinesAt(begin, std::min(checker.Positions(), begin + piece), lines);
        EXPECT_EQ(lines, told) << piece;
    }
}

TEST(ImportBirthdays, FindsThoseListedAmongManyOfOneDay) {
    // Half of 40,000 listed people born on one day; the import brings some of them again in
    // another letter case, others anew.
    EntryList names;
    EntryList dates;
    for (std::size_t i = 0; i < 40'000; ++i) {
        names.push_back("Person " + std::to_string(i));
        dates.push_back(i % 2 == 0 ? "05/05/1980" : "01/0" + std::to_string(1 + i % 9) + "/1970");
    }
    names.push_back("person 2"); // a later listing of the same person
    dates.push_back("5/5/1980");
    PeopleLists lists(std::move(names), std::move(dates));
    const year_month_day oneDay{year{1980}, month{5}, day{5}};
    const std::vector<FoundBirthday> birthdays{
        {1, {"PERSON 2", oneDay}},     {2, {"Person 3", oneDay}}, // listed on another day
        {3, {"Person 39998", oneDay}}, {4, {"New One", oneDay}},
        {5, {"new one", oneDay}}, // earlier in the same import
    };
    const std::vector<ImportOutcome> outcomes = ImportBirthdays(lists, birthdays, Mdy, 2024, Today);
    ASSERT_EQ(outcomes.size(), 5u);
    EXPECT_EQ(outcomes[0].reason, "'PERSON 2' born 1980-05-05 is listed already at position 2");
    EXPECT_EQ(outcomes[1].position, 40'001u);
    EXPECT_EQ(outcomes[2].reason,
              "'Person 39998' born 1980-05-05 is listed already at position 39998");
    EXPECT_EQ(outcomes[3].position, 40'002u);
    EXPECT_EQ(outcomes[4].reason, "'new one' born 1980-05-05 is listed already at position 40002");
    EXPECT_EQ(lists.nameList.size(), 40'003u);
}

} // namespace
} // namespace keldora
