// CSV files (RFC 4180) of spreadsheets and address books: the birthdays in them, and a list
// written as one.
#pragma once

#include "Birthdays.h"
#include "Errors.h"
#include "ShortDateFormat.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keldora {

// The records of a CSV text: fields split at commas, quoted fields with doubled quotes and line
// breaks inside, records ended by CR LF, LF or the end. A UTF-8 byte-order mark in front is
// skipped. Throws ECsvError for a quote that is never closed, ELineTooLongError for a record
// longer than MaxRecordBytes or of more than MaxRecordFields fields, or records that would take
// more than 16 times the text (and 16 MiB) to hold.
inline constexpr std::size_t MaxRecordFields = 1024;
struct CsvRecord {
    std::size_t line = 0; // where the record starts, from 1
    std::vector<std::string> fields;
};
std::vector<CsvRecord> ReadCsvRecords(std::string_view text);

// A file that cannot be read as the CSV of a list: a quote never closed, a header without the
// columns wanted.
class ECsvError : public EKeldoraError {
public:
    explicit ECsvError(const std::string& message) : EKeldoraError(message) {}
};

// Which columns hold the name and the date: a header's text (without regard to case) or a column
// number from 1. Unset, they are found by the header's usual texts ("Name", "Full name",
// "Birthday", "Date of birth", ...; a name may also be "First name" and "Last name" together).
struct CsvColumns {
    std::optional<std::string> name;
    std::optional<std::string> date;
};

// The first record is the header; each later one is a birthday when its name is not empty and
// its date reads as ISO 8601 (1993-01-02, 19930102, with a time part) or as a date text by the
// format (two-digit years in the window around currentYear). Other records are skipped with their
// reason; blank lines and rows of empty cells are no records. Throws ECsvError when a column is not
// in the header.
BirthdayRecords ReadCsv(std::string_view text, const CsvColumns& columns,
                        const ShortDateFormat& format, int currentYear);

// The header "name,date" and one record per person, the date as YYYY-MM-DD (empty for a person
// without one), CR LF after each; fields with a comma, a quote or a line break are quoted.
std::string WriteCsv(const std::vector<ExportedPerson>& people);
// The same in parts, for a long list written as it is read: the header, then each record.
inline constexpr std::string_view CsvHeader = "name,date\r\n";
void AppendCsvRecord(std::string& out, const ExportedPerson& person);

} // namespace keldora
