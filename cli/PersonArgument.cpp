#include "PersonArgument.h"

namespace keldora::cli {

namespace {
std::string NoPersonMessage(std::string_view name) {
    std::string message = "No person named ";
    message += name;
    return message;
}
} // namespace

ENoPersonError::ENoPersonError(std::string_view name) : EKeldoraError(NoPersonMessage(name)) {}

const PeopleLists& ListedPeople::Lists() {
    if (!lists_) {
        PeopleLists lists;
        lists.LoadPeopleLists();
        lists_ = std::move(lists);
    }
    return *lists_;
}

Person ReadPerson(std::string_view argument, const DateReader& dates, ListedPeople& people) {
    if (const auto date = dates.ReadArgument(argument))
        return Person{std::nullopt, *date};
    const PeopleLists& lists = people.Lists();
    const std::ptrdiff_t position = lists.FindName(argument);
    if (position < 0)
        throw ENoPersonError(argument);
    return Person{std::string(lists.nameList[static_cast<std::size_t>(position)]),
                  dates.ReadDateText(lists.DateTextAt(position))};
}

std::vector<Person> ReadPersons(const std::vector<std::string>& arguments, const DateReader& dates,
                                ListedPeople& people) {
    std::vector<Person> persons;
    persons.reserve(arguments.size());
    for (const std::string& argument : arguments)
        persons.push_back(ReadPerson(argument, dates, people));
    return persons;
}

std::string PersonLabel(const Person& person) {
    return person.name ? *person.name : IsoDateText(person.date);
}

} // namespace keldora::cli

namespace keldora::cli {

ListedDate ReadListedDate(const PeopleLists& lists, std::size_t position, const DateReader& dates) {
    ListedDate listed;
    if (position < lists.dateList.size())
        listed.dateText = lists.dateList[position];
    try {
        listed.date = dates.ReadDateText(listed.dateText ? *listed.dateText : std::string_view());
    } catch (const EConvertError& error) {
        listed.error = error.what();
    }
    return listed;
}

} // namespace keldora::cli
