// keldora-cli in the language of LC_MESSAGES: Russian from its catalogue, English as the source
// and wherever no catalogue is found, and the list files' own messages the same in every locale.
#include "CliRun.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace keldora::test {
namespace {

struct LanguageCase {
    std::string name;
    std::string locale;
    std::vector<std::string> arguments;
    int exitStatus;
    std::string outPart; // a part of standard output
    std::string err;     // the whole of standard error
};

void PrintTo(const LanguageCase& c, std::ostream* os) {
    *os << c.name;
}

class CliLanguageTest : public testing::TestWithParam<LanguageCase> {};

TEST_P(CliLanguageTest, SpeaksTheLanguageOfTheLocale) {
    const LanguageCase& c = GetParam();
    TempFolder folder;
    folder.Put("name.txt", "Anna\r\nBoris\r\n");
    folder.Put("date.txt", "01.03.1990\r\n13.03.1990\r\n"); // read in the Russian cases
    const CliResult result = RunCli(folder.Path(), c.arguments, {c.locale, ""});
    EXPECT_EQ(result.exitStatus, c.exitStatus) << result.err;
    EXPECT_NE(result.out.find(c.outPart), std::string::npos) << result.out;
    EXPECT_EQ(result.err, c.err);
}

const std::vector<std::string> Refusal{"export", "--format", "csv", "-o", "name.txt"};
const std::vector<std::string> NotFound{"compat", "Nobody", "1990-01-01"};

INSTANTIATE_TEST_SUITE_P(
    Languages, CliLanguageTest,
    testing::Values(
        LanguageCase{"RussianHelp",
                     "ru_RU.UTF-8",
                     {"--help"},
                     0,
                     "Использование: keldora-cli [ПАРАМЕТРЫ] КОМАНДА\n\nПараметры:\n"
                     "  -h,--help                   Показать эту справку и выйти\n",
                     ""},
        LanguageCase{"EnglishHelp",
                     "en_US.UTF-8",
                     {"--help"},
                     0,
                     "Usage: keldora-cli [OPTIONS] SUBCOMMAND\n\nOptions:\n"
                     "  -h,--help                   Print this help message and exit\n",
                     ""},
        // No German catalogue: the English source.
        LanguageCase{"GermanFallsBackToEnglish",
                     "de_DE.UTF-8",
                     {"rank", "--help"},
                     0,
                     "Rank every listed person by compatibility with PERSON\n",
                     ""},
        LanguageCase{"RussianUsage",
                     "ru_RU.UTF-8",
                     {"compat"},
                     2,
                     "",
                     "требуется main\nПодробнее: запустите с --help.\n"},
        LanguageCase{"EnglishUsage",
                     "en_US.UTF-8",
                     {"compat"},
                     2,
                     "",
                     "main is required\nRun with --help for more information.\n"},
        LanguageCase{"RussianNotFound", "ru_RU.UTF-8", NotFound, 1, "",
                     "Нет человека с именем Nobody.\n"},
        LanguageCase{"EnglishNotFound", "en_US.UTF-8", NotFound, 1, "",
                     "No person named Nobody.\n"},
        LanguageCase{"RussianRefusal", "ru_RU.UTF-8", Refusal, 1, "",
                     "Экспорт поверх файла списка name.txt не выполняется.\n"},
        LanguageCase{"EnglishRefusal", "en_US.UTF-8", Refusal, 1, "",
                     "Refusing to export over the list file name.txt.\n"},
        // Table headers line up by what they show, Cyrillic as wide as Latin; the numbers keep
        // their decimal point.
        LanguageCase{"RussianTable",
                     "ru_RU.UTF-8",
                     {"compat", "Anna", "Boris"},
                     0,
                     "Имя    Дата        Сдвиг  Физический  Эмоциональный  Интеллектуальный  "
                     "Среднее\nBoris  1990-03-13     12           2             16                "
                     "28     15.3\n",
                     ""},
        // The states of days: Boris's birthday is critical in every cycle.
        LanguageCase{"RussianDays",
                     "ru_RU.UTF-8",
                     {"days", "Anna", "Boris", "--from", "1990-03-13", "--days", "1"},
                     0,
                     "Дата        Физический        Эмоциональный       Интеллектуальный    "
                     "У обоих подъём  У обоих критический\n"
                     "1990-03-13  спад/критический  подъём/критический  подъём/критический  -"
                     "               -\n",
                     ""},
        // An 8-bit locale gets the translation in its own character set.
        LanguageCase{"RussianInCp1251", "ru_RU.CP1251", NotFound, 1, "",
                     "\xcd\xe5\xf2 \xf7\xe5\xeb\xee\xe2\xe5\xea\xe0 \xf1 \xe8\xec\xe5\xed\xe5\xec "
                     "Nobody.\n"}),
    [](const testing::TestParamInfo<LanguageCase>& param) { return param.param.name; });

// The messages of the list files are the program's own, in every language.
class CliOwnMessagesTest : public testing::TestWithParam<std::string> {};

TEST_P(CliOwnMessagesTest, AreTheSameInEveryLocale) {
    TempFolder folder;
    CliResult result = RunCli(folder.Path(), {"list"}, {GetParam(), ""});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "Cannot open file name.txt.\n");
    result = RunCli(folder.Path(), {"add", "Anna", "notadate"}, {GetParam(), ""});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "'notadate' is not a valid date.\n");
}

INSTANTIATE_TEST_SUITE_P(Locales, CliOwnMessagesTest,
                         testing::Values("ru_RU.UTF-8", "en_US.UTF-8", "C"),
                         [](const testing::TestParamInfo<std::string>& param) {
                             std::string name = param.param.substr(0, param.param.find('.'));
                             return name;
                         });

} // namespace
} // namespace keldora::test
