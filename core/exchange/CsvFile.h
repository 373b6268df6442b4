// CSV files (RFC 4180) of spreadsheets and address books: the birthdays in them, and a list
// written as one.
#pragma once

#include "Birthdays.h"
#include "CsvDates.h"
#include "Errors.h"
#include "ShortDateFormat.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keldora {

// The records of a CSV text: fields split at the delimiter, quoted fields with doubled quotes and
// line breaks inside, records ended by CR LF, LF or the end. A UTF-8 byte-order mark in front is
// skipped. Throws ECsvError for a quote that is never closed, ELineTooLongError for a record
// longer than MaxRecordBytes or of more than MaxRecordFields fields, or records that would take
// more than 16 times the text (and 16 MiB) to hold.
inline constexpr std::size_t MaxRecordFields = 1024;
struct CsvRecord {
    std::size_t line = 0; // where the record starts, from 1
    std::vector<std::string> fields;
};
std::vector<CsvRecord> ReadCsvRecords(std::string_view text, char delimiter = ',');

// The delimiter of a CSV text: of comma, semicolon and tab, the one its first line holds most
// of outside quotes (spreadsheets in many locales write semicolons); a comma when it holds none.
char SniffCsvDelimiter(std::string_view text);

// A file that cannot be read as the CSV of a list: a quote never closed, a header without the
// columns wanted.
class ECsvError : public EKeldoraError {
public:
    explicit ECsvError(const std::string& message) : EKeldoraError(message) {}
};

// Which columns hold the name and the date: a header's text (without regard to case) or a column
// number from 1. Unset, they are found by the header's usual texts in English, German, French,
// Spanish and Russian (CsvHeaders.h): a full name, else first, middle and last name joined; a
// birthday, or its year, month and day in three columns.
struct CsvColumns {
    std::optional<std::string> name;
    std::optional<std::string> date;
};

// The delimiter is sniffed; the first record is the header; each later one is a birthday when its
// name is not empty and its date reads as ISO 8601 (1993-01-02, 19930102, with a time part), as
// numbers (CsvDates.h: dotted day first; slashed in the order given, else the one another row
// of the file proves, else the format's) or as a date text by the format (two-digit years in the
// window around currentYear). An exporter's placeholder for no date is no birth date. Other
// records are skipped with their reason; blank lines and rows of empty cells are no records.
// Throws ECsvError when a column is not in the header.
BirthdayRecords ReadCsv(std::string_view text, const CsvColumns& columns,
                        const ShortDateFormat& format, int currentYear,
                        std::optional<DateOrder> order = std::nullopt);

// The header "name,date" and one record per person, the date as YYYY-MM-DD (empty for a person
// without one), CR LF after each; fields with a comma, a quote or a line break are quoted.
std::string WriteCsv(const std::vector<ExportedPerson>& people);
// The same in parts, for a long list written as it is read: the header, then each record.
inline constexpr std::string_view CsvHeader = "name,date\r\n";
// The date is taken by reference, as by AppendVCard and AppendICalendarEvent: passed by value
// from a date just stored, it was loaded in parts that the processor could not forward from the
// store, and each record waited for it (the export loop's own samples at a million people: 11 %
// by value, 6 % by reference).
void AppendCsvRecord(std::string& out, std::string_view name,
                     const std::optional<std::chrono::year_month_day>& date);

} // namespace keldora
