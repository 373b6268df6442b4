// A PERSON argument: a date, or a name looked up in the people lists.
#pragma once

#include "DateArgument.h"
#include "Errors.h"
#include "PeopleLists.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keldora::cli {

struct Person {
    std::optional<std::string> name; // the entry as listed, when the argument named a person
    DateValue date = 0;
};

// The people lists, read from name.txt and date.txt the first time they are asked for: an
// argument list of dates alone reads no file. A file that a NUL cut short is told of on standard
// error then, for every command that reads the lists.
class ListedPeople {
public:
    const PeopleLists& Lists();

private:
    const PeopleLists* lists_ = nullptr; // kept until the program ends (KeepUntilExit)
};

// A name that is not in the name list: "No person named <name>".
class ENoPersonError : public EKeldoraError {
public:
    explicit ENoPersonError(std::string_view name);
};

// An argument that reads as a date is that date; any other is the first listed name equal to it
// without regard to case, with that person's date text. Throws ENoPersonError for a name that is
// not listed and EConvertError for a listed person whose date text does not read (a missing date
// text reads as the empty text).
Person ReadPerson(std::string_view argument, const DateReader& dates, ListedPeople& people);

// Every argument read before anything is shown, so that one bad argument shows nothing.
std::vector<Person> ReadPersons(const std::vector<std::string>& arguments, const DateReader& dates,
                                ListedPeople& people);

// The listed name, or the ISO date for a date argument.
std::string PersonLabel(const Person& person);

} // namespace keldora::cli

namespace keldora::cli {

// The date of a listed person as the window would read it.
struct ListedDate {
    std::optional<std::string_view> dateText;       // none past the end of the date list
    std::optional<std::chrono::year_month_day> day; // when the date text reads
    std::string error;                              // the conversion failure's message otherwise
};

ListedDate ReadListedDate(const PeopleLists& lists, std::size_t position, const DateReader& dates);

// Whether a date text that reads can go into JSON as it is: it holds digits, spaces and the short
// date format's separator only, so when the separator is printable ASCII and neither a quote nor a
// backslash.
bool ReadDateTextsArePlainJson();

} // namespace keldora::cli
