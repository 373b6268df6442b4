// Birthdays as other programs keep them (address books, spreadsheets, calendars): what a reader
// of their files found, what it left out and why, and the dates those files write.
#pragma once

#include "Errors.h"
#include "Utf8.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keldora {

// The longest line a reader of these files holds: a CSV record, or a content line of a vCard or a
// calendar with its folded parts. Far beyond any name and date, and beyond the photo an address
// book writes into a card; a file with a longer one is hostile or no such file at all.
inline constexpr std::size_t MaxRecordBytes = 1024 * 1024;

// A line past MaxRecordBytes, or a record with more parts than a reader holds: the file is not
// read.
class ELineTooLongError : public EKeldoraError {
public:
    ELineTooLongError(const std::string& message, std::size_t line)
        : EKeldoraError(message), line_(line) {}
    std::size_t Line() const { return line_; } // from 1
private:
    std::size_t line_;
};

struct Birthday {
    std::string name; // UTF-8, as the file gave it: never empty, no CR, LF or NUL
    std::chrono::year_month_day date;
};

struct FoundBirthday {
    std::size_t line = 0; // where its record starts in the file, from 1
    Birthday birthday;
};

// A record that holds no birthday that could be listed, with the reason for the user.
struct SkippedRecord {
    std::size_t line = 0;
    std::string reason;
};

struct BirthdayRecords {
    std::vector<FoundBirthday> found;
    std::vector<SkippedRecord> skipped;
};

// A person to write out: the name in UTF-8 and the birth date, if the date text read.
struct ExportedPerson {
    std::string name;
    std::optional<std::chrono::year_month_day> date;
};

// A date as exporters write a birthday: 1993-01-02 or 19930102, either maybe followed by a time
// part ("T000000Z"). A date without a year (--0102, --01-02) or a day that does not exist give
// the reason; text of another shape gives neither date nor reason.
struct IsoBirthday {
    std::optional<std::chrono::year_month_day> date;
    std::string reason;
};
IsoBirthday ReadIsoBirthday(std::string_view text);

// YYYY-MM-DD, and YYYYMMDD for the forms that write no hyphens.
std::string IsoDate(std::chrono::year_month_day date);
std::string BasicIsoDate(std::chrono::year_month_day date);
// The same appended to out, for the writers of long lists.
void AppendIsoDate(std::string& out, std::chrono::year_month_day date);
void AppendBasicIsoDate(std::string& out, std::chrono::year_month_day date);
// YYYY-MM-DD and YYYYMMDD written at to, which must have room for ten or eight bytes; returns
// the end.
char* PutIsoDate(char* to, std::chrono::year_month_day date);
char* PutBasicIsoDate(char* to, std::chrono::year_month_day date);

// Why a name cannot stand in the name list, or nothing when it can.
std::optional<std::string> NameProblem(std::string_view name);

// The text without the spaces and tabs at either end, as the files' fields are read.
std::string_view TrimmedBlanks(std::string_view text);

// The text without a UTF-8 byte-order mark in front.
std::string_view WithoutByteOrderMark(std::string_view text);

} // namespace keldora
