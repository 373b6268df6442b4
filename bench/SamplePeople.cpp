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

template <typename Generator, typename Names>
std::string_view Pick(Generator& generator, const Names& names) {
    return names[std::uniform_int_distribution<std::size_t>(0, names.size() - 1)(generator)];
}

} // namespace

EntryList SampleNames(std::size_t count, Script script) {
    std::mt19937 generator(20050516);
    EntryList names;
    names.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::string name;
        if (script == Script::Cyrillic) {
            name = Pick(generator, CyrillicFirstNames);
            name += ' ';
            name += Pick(generator, CyrillicSurnames);
        } else {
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
    std::uniform_int_distribution<int> day(0, static_cast<int>(last - first));
    EntryList dates;
    dates.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        dates.push_back(
            FormatDateText(first + day(generator), CurrentShortDateFormat(), YearDigits::Four));
    return dates;
}

void WriteSamplePeople(const std::filesystem::path& folder, std::size_t count) {
    WriteListFile((folder / NameFileName).string(), SampleNames(count));
    WriteListFile((folder / DateFileName).string(), SampleDates(count));
}

} // namespace keldora::bench
