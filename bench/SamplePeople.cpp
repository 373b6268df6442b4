/*
 * Makes up lists of names and dates and writes them as the two list files. Names are put together
 * from the word tables by random draws, either as a plain first name and surname in one script or
 * as a mix of scripts, lengths and word counts. The generators start from fixed seeds on each
 * call, so repeated runs of a program work on the same people. Dates go through the current short
 * date format, which the programs read before they ask for samples.
 */
#include "SamplePeople.h"

#include "DateText.h"
#include "DateValue.h"
#include "PeopleLists.h"
#include "ShortDateFormat.h"

#include <array>
#include <random>
#include <string_view>

namespace keldora::bench {

namespace {

// With the surnames below this gives 16 x 16 = 256 plain Latin names, so longer lists repeat them.
constexpr std::array<std::string_view, 16> FirstNames{
    "Anna", "Ben", "Carla", "Dan", "Eva", "Finn", "Greta", "Hugo",
    "Ida",  "Jan", "Kai",   "Lea", "Max", "Nina", "Otto",  "Pia"};
constexpr std::array<std::string_view, 16> Surnames{"Berg", "Holm", "Lind", "Moss", "Nord",  "Ruiz",
                                                    "Sand", "Falk", "Kuhn", "Vogt", "Wolff", "Zorn",
                                                    "Beck", "Roth", "Haas", "Graf"};
// Lower-case letters beyond ASCII give the locale's decoder some work, upper-case ones the case
// folding.
constexpr std::array<std::string_view, 4> WideFirstNames{"Zoë", "José", "Ærin", "Øyvind"};
constexpr std::array<std::string_view, 4> WideSurnames{"Müller", "Øster", "Ångström", "Šimek"};
constexpr std::array<std::string_view, 16> CyrillicFirstNames{
    "Анна",   "Борис", "Вера",  "Глеб",   "Дарья", "Егор",  "Жанна",    "Иван",
    "Ксения", "Лев",   "Мария", "Никита", "Ольга", "Павел", "Светлана", "Тимур"};
constexpr std::array<std::string_view, 8> CyrillicSurnames{
    "Иванова", "Петров", "Смирнова", "Кузнецов", "Попова", "Соколов", "Лебедева", "Козлов"};

// The distribution includes both ends, hence size() - 1; an empty table would make that wrap
// around. The view returned points into the table, which must outlive it, as the constexpr tables
// here do.
template <typename Generator, typename Names>
std::string_view Pick(Generator& generator, const Names& names) {
    return names[std::uniform_int_distribution<std::size_t>(0, names.size() - 1)(generator)];
}

// More names for the mix, so that the lists are not sixteen names over and over.
constexpr std::array<std::string_view, 24> MoreLatinFirstNames{
    "Alexander", "Bea",  "Christopher", "Dominique", "Elisabeth", "Frederik",  "Gabriel", "Hanna",
    "Isabella",  "Jo",   "Konstantin",  "Liv",       "Magdalena", "Noah",      "Olivia",  "Pjotr",
    "Quentin",   "Rosa", "Sebastian",   "Tom",       "Ulrike",    "Valentina", "William", "Yusuf"};
constexpr std::array<std::string_view, 24> MoreLatinSurnames{
    "Andersson", "Bianchi",  "Castellanos",  "Dubois",     "Eriksen",   "Fitzgerald",
    "García",    "Hoffmann", "Iglesias",     "Jankowski",  "Kowalczyk", "Lefebvre",
    "Martínez",  "Nakamura", "O'Brien",      "Papadakis",  "Quiroga",   "Rasmussen",
    "Schneider", "Thompson", "Van der Berg", "Wiśniewski", "Yılmaz",    "Zimmermann"};
// First names and surnames together: MixedName uses them only as the last word of a Latin name.
constexpr std::array<std::string_view, 12> AccentedNames{"Zoë",    "José",  "Ærin",     "Øyvind",
                                                         "Müller", "Øster", "Ångström", "Šimek",
                                                         "Łucja",  "Çelik", "Ñúñez",    "Dvořák"};
constexpr std::array<std::string_view, 20> MoreCyrillicFirstNames{
    "Александр", "Алёна",      "Богдан",  "Валентина", "Григорий", "Евгения", "Ефим",
    "Зоя",       "Константин", "Людмила", "Мирон",     "Наталья",  "Олег",    "Прасковья",
    "Родион",    "Станислава", "Фёдор",   "Юлия",      "Ярослав",  "Эльвира"};
constexpr std::array<std::string_view, 16> MoreCyrillicSurnames{
    "Волкова",  "Гончаренко", "Дмитриев", "Ёлкина",    "Жуковский", "Зайцева",
    "Морозов",  "Новикова",   "Орлов",    "Пастернак", "Рябинина",  "Степанов",
    "Тихонова", "Фёдоров",    "Шевченко", "Щербакова"};
constexpr std::array<std::string_view, 12> GreekNames{
    "Αλέξανδρος",   "Ελένη",        "Γιώργος",   "Μαρία",  "Νίκος",    "Σοφία",
    "Παπαδόπουλος", "Κωνσταντίνου", "Δημητρίου", "Ιωάννα", "Χριστίνα", "Ωραιόπουλος"};
// Two terminal columns a letter: what lines up a table is not the count of letters.
constexpr std::array<std::string_view, 12> EastAsianNames{
    "王伟",      "李娜",      "张敏",    "刘洋",   "陈静",   "杨帆",
    "佐藤 花子", "鈴木 一郎", "高橋 健", "김민준", "이서연", "박지훈"};

// Counts the bytes that start a UTF-8 character, skipping continuation bytes (10xxxxxx): "Zoë" is
// four bytes and three letters.
std::size_t Letters(std::string_view text) {
    std::size_t letters = 0;
    for (const char c : text)
        letters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return letters;
}

// One to four words of the script, kept to 3 to 40 letters.
template <typename Generator> std::string MixedName(Generator& generator) {
    // Out of 100 draws, 0 to 39 give Cyrillic, 40 to 89 Latin, 90 to 94 Greek and 95 to 99 East
    // Asian names.
    const auto script = static_cast<unsigned>(generator() % 100);
    const auto shape =
        static_cast<unsigned>(generator() % 10); // 1: one word, 2-6: two, 7-8: three, 9: four
    // 0 gives one word, 1 to 6 two, 7 and 8 three, and 9 four.
    const std::size_t words = shape == 0 ? 1 : shape < 7 ? 2 : shape < 9 ? 3 : 4;
    std::string name;
    const auto add = [&](std::string_view word, char separator = ' ') {
        // A word that would pass 40 letters is left out whole, not cut, and a shorter one may
        // still follow. After 33 letters, a word of 6 fits (33 + 1 + 6 = 40) and one of 7 does
        // not. The first word is not checked, so the table entries themselves must stay within the
        // limit.
        if (!name.empty() && Letters(name) + 1 + Letters(word) > 40)
            return;
        if (!name.empty())
            name += separator;
        name += word;
    };
    if (script < 40) { // Cyrillic
        // The coin picks the table, then Pick a word in it, so both tables get an equal share
        // whatever their sizes: a name among the 16 comes up more often than one among the 20.
        add(generator() % 2 ? Pick(generator, CyrillicFirstNames)
                            : Pick(generator, MoreCyrillicFirstNames));
        for (std::size_t w = 1; w < words; ++w)
            add(generator() % 2 ? Pick(generator, CyrillicSurnames)
                                : Pick(generator, MoreCyrillicSurnames));
    } else if (script < 90) { // Latin, one in four names with accents
        const bool accents = generator() % 4 == 0;
        add(generator() % 2 ? Pick(generator, FirstNames) : Pick(generator, MoreLatinFirstNames));
        for (std::size_t w = 1; w < words; ++w) {
            // Only the last word can come from the accented table, so a one-word name takes
            // nothing from it even when accents is true.
            const std::string_view word = accents && w == words - 1
                                              ? Pick(generator, AccentedNames)
                                              : Pick(generator, MoreLatinSurnames);
            // Only the third word can be joined by a hyphen, one time in three, as in "Hanna
            // Dubois-Rasmussen".
            add(word, w == 2 && generator() % 3 == 0 ? '-' : ' ');
        }
    } else if (script < 95) {
        add(Pick(generator, GreekNames));
        for (std::size_t w = 1; w < words; ++w)
            add(Pick(generator, GreekNames));
    } else {
        // An entry is already a full name, so the word count drawn above is not used here.
        add(Pick(generator, EastAsianNames));
    }
    // Two-letter names such as "Jo" or "王伟" get a Latin first name added. The shortest of those
    // has three letters, so one is enough: 2 + 1 + 3 = 6.
    if (Letters(name) < 3)
        add(Pick(generator, FirstNames));
    return name;
}

} // namespace

EntryList SampleNames(std::size_t count, Script script) {
    // Seeded anew on each call, so a shorter list is the beginning of a longer one in the same
    // script.
    std::mt19937 generator(20050516);
    EntryList names;
    names.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::string name;
        if (script == Script::Mixed) {
            name = MixedName(generator);
        } else if (script == Script::Cyrillic) {
            name = Pick(generator, CyrillicFirstNames);
            name += ' ';
            name += Pick(generator, CyrillicSurnames);
        } else {
            // One draw decides for both words, so about one name in eight has letters beyond ASCII
            // in its first name and its surname alike.
            const bool wide = generator() % 8 == 0;
            name = wide ? Pick(generator, WideFirstNames) : Pick(generator, FirstNames);
            name += ' ';
            name += wide ? Pick(generator, WideSurnames) : Pick(generator, Surnames);
        }
        names.push_back(std::move(name));
    }
    return names;
}

EntryList SampleDates(std::size_t count) {
    std::mt19937 generator(19891989);
    const double first = EncodeDateValue(std::chrono::year{1930} / 1 / 1);
    const double last = EncodeDateValue(std::chrono::year{2009} / 12 / 31);
    // Both ends are included: an offset of 0 gives the first date and the largest one the last.
    std::uniform_int_distribution<int> day(0, static_cast<int>(last - first));
    EntryList dates;
    dates.reserve(count);
    // Years are written with four digits, so that 1930 cannot be taken for 2030.
    for (std::size_t i = 0; i < count; ++i)
        dates.push_back(
            FormatDateText(first + day(generator), CurrentShortDateFormat(), YearDigits::Four));
    return dates;
}

// Both lists have the same count, so that each name has a date at the same position. The folder is
// not created here: the callers make it first.
void WriteSamplePeople(const std::filesystem::path& folder, std::size_t count) {
    const EntryList names = SampleNames(count, Script::Mixed);
    const EntryList dates = SampleDates(count);
    SaveFilesTogether({{(folder / NameFileName).string(), SavedListPieces(names, false)}});
    SaveFilesTogether({{(folder / DateFileName).string(), SavedListPieces(dates, false)}});
}

} // namespace keldora::bench
