/*
 * Resolves arguments to people: the text is tried as a date first, and only then looked up among
 * the names, which is when ListedPeople loads the lists. ReadPerson and ReadPersons let a date
 * text that does not read throw, while ReadListedDate stores the message so that a caller can go
 * on through the whole list.
 */
#include "PersonArgument.h"
#include "Translate.h"

#include "Commands.h"
#include "ListAccess.h"

#include <cstdio>

namespace keldora::cli {

namespace {
std::string NoPersonMessage(std::string_view name) {
    return Fill(_("No person named %s"), {name});
}

// A file cut short by a NUL (a UTF-16 file has one in its first line) shows only what stands
// before it; the user is told, on standard error, so that the list itself stays as it reads.
void WarnIfPartial(const char* fileName, const ListFileState& state) {
    if (!state.nulOffset)
        return;
    const std::string warning =
        Fill(_("Warning: %s holds a NUL byte at offset %s: the bytes after it are not shown, and "
               "it is not saved over."),
             {fileName, std::to_string(*state.nulOffset)}) +
        "\n";
    WriteWarning(warning);
}
} // namespace

ENoPersonError::ENoPersonError(std::string_view name) : EKeldoraError(NoPersonMessage(name)) {}

// lists_ is set last, so a load that throws leaves it null and the next call tries again. After a
// success the warnings are not repeated.
const PeopleLists& ListedPeople::Lists() {
    if (!lists_) {
        PeopleLists lists;
        MapListFiles(lists);
        lists.loadDigests = ListFileDigest::Skipped; // only shown, never saved
        lists.LoadPeopleLists();
        // The file states are filled by the load, so these checks have to follow it.
        WarnIfPartial(NameFileName, lists.NameFileState());
        WarnIfPartial(DateFileName, lists.DateFileState());
        WarnIfSavePending(lists);
        lists_ = &KeepUntilExit(std::move(lists));
    }
    return *lists_;
}

Person ReadPerson(std::string_view argument, const DateReader& dates, ListedPeople& people) {
    // The date wins: a listed name that itself reads as a date, such as 2000-01-01, cannot be
    // reached as a name.
    if (const auto date = dates.ReadArgument(argument))
        return Person{std::nullopt, *date};
    const PeopleLists& lists = people.Lists();
    const std::ptrdiff_t position = lists.FindName(argument);
    // FindName reports a missing name as a negative position, which has to be caught before the
    // cast to size_t turns it into a huge index.
    if (position < 0)
        throw ENoPersonError(argument);
    // The name is copied from the list, not from the argument: "ann" that finds "Ann" is shown as
    // "Ann".
    return Person{std::string(lists.nameList[static_cast<std::size_t>(position)]),
                  dates.ReadDateText(lists.DateTextAt(position))};
}

std::vector<Person> ReadPersons(const std::vector<std::string>& arguments, const DateReader& dates,
                                ListedPeople& people) {
    std::vector<Person> persons;
    persons.reserve(arguments.size());
    // The first argument that fails throws out of the loop, and the people read so far are
    // dropped.
    for (const std::string& argument : arguments)
        persons.push_back(ReadPerson(argument, dates, people));
    return persons;
}

std::string PersonLabel(const Person& person) {
    return person.name ? *person.name : IsoDateText(person.date);
}

} // namespace keldora::cli

namespace keldora::cli {

// dateText is a view of the list's own text, so the lists must outlive the result. Either day or
// error is filled, not both.
ListedDate ReadListedDate(const PeopleLists& lists, std::size_t position, const DateReader& dates) {
    ListedDate listed;
    if (position < lists.dateList.size())
        listed.dateText = lists.dateList[position];
    try {
        // A person past the end of the date list is parsed as an empty text, so a missing date
        // takes the same path as one that does not read.
        listed.day = dates.ReadDateTextDay(listed.dateText ? *listed.dateText : std::string_view());
    } catch (const EConvertError& error) {
        listed.error = error.what();
    }
    return listed;
}

} // namespace keldora::cli
