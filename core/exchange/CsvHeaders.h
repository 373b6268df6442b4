// The header names with which address books and spreadsheets export names and birthdays, in
// English, German, French, Spanish and Russian.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keldora {

enum class CsvField {
    FullName,
    FirstName,
    MiddleName,
    LastName,
    Birthday,  // a whole date
    BirthYear, // the three parts of a date in columns of their own
    BirthMonth,
    BirthDay,
};

// A header as it is compared: letters and digits only, ASCII, Latin-1 and Cyrillic letters in
// lower case, so that "Date of Birth", "date_of_birth" and "DATE OF BIRTH" are one header, as
// are "Prénom" and "PRÉNOM", "Имя" and "ИМЯ"; letters of other scripts are kept as they are.
std::string HeaderKey(std::string_view header);

// The first column whose header is one of the field's usual names, those most telling first.
// The day of a split date shares its name with a whole birthday in some exports ("Birth Day",
// "Geburtstag"): it counts as the day only where a year and a month column stand beside it.
std::optional<std::size_t> FindCsvField(const std::vector<std::string>& header, CsvField field);

} // namespace keldora
