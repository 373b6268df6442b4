// The changes that keep a list for years, each over both people lists at once, so that the
// locked save can run any of them on the lists as they stand on disk.
#pragma once

#include "Birthdays.h"
#include "Errors.h"
#include "PeopleLists.h"
#include "ShortDateFormat.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keldora {

// A person chosen on a command line: a listed name (the first equal to it without regard to
// case) or a position from 0.
struct PersonChoice {
    std::optional<std::string> name;
    std::optional<std::size_t> position;
};

// A choice that names no one in the lists: "No person named Zed", "No person at position 7: ...".
class ENoSuchPersonError : public EKeldoraError {
public:
    explicit ENoSuchPersonError(const std::string& message) : EKeldoraError(message) {}
};

// The position in the name list that the choice names. Throws ENoSuchPersonError.
std::size_t ChosenPosition(const PeopleLists& lists, const PersonChoice& choice);

// Removes the name and the date text at position from each list that has one there.
void RemovePersonAt(PeopleLists& lists, std::size_t position);
// Puts name in place of the name at position (< the name list's length).
void RenamePersonAt(PeopleLists& lists, std::size_t position, std::string_view name);
// Puts dateText in place of the date text at position. Throws ENoSuchPersonError when the date
// list does not reach that position: a date there would pair with another name.
void RedatePersonAt(PeopleLists& lists, std::size_t position, std::string_view dateText);

// Drops the positions at the end where neither list holds anything but empty entries: the blank
// lines an editor leaves. Returns how many positions went.
std::size_t DropEmptyTrailingLines(PeopleLists& lists);

// The entries of the longer list past the end of the shorter one, as they stood; removes them.
struct UnpairedEntry {
    std::size_t position;
    bool isName; // in the name list, else in the date list
    std::string entry;
};
std::vector<UnpairedEntry> DropUnpaired(PeopleLists& lists);

// One entry converted to another character set.
struct ConvertedEntry {
    std::size_t position;
    bool isName;
    std::string before;
    std::string after;
};
struct CharsetChange {
    std::vector<ConvertedEntry> converted;
    std::vector<ConvertedEntry> keptAsUtf8; // already valid UTF-8 beyond ASCII: left as they are
};
// Converts every entry of both lists from one character set to another. When the target is UTF-8,
// an entry that already is valid UTF-8 beyond ASCII (added since the move) is kept as it is.
// Both sets must be ASCII-compatible (IsAsciiCompatible), so that entries in ASCII stay as they
// are. Throws ECharsetError, naming the entry, when one does not convert or would hold a CR, LF or
// NUL once converted; the lists are then unchanged.
CharsetChange ConvertListsCharset(PeopleLists& lists, const std::string& from,
                                  const std::string& to);

// A birthday to import and what became of it.
struct ImportOutcome {
    std::size_t line;
    std::string name;                    // in the lists' character set
    std::string dateText;                // as written into the date list
    std::optional<std::size_t> position; // where it was added; nothing when skipped
    std::string reason;                  // why it was skipped
};
// Appends each birthday whose person (the same name without regard to case, the same day) is not
// listed already, nor earlier in birthdays, as add does: the name, and the date text by the format
// with four-digit years. A birth date after today is skipped too. Names must already be in the
// lists' character set.
std::vector<ImportOutcome> ImportBirthdays(PeopleLists& lists,
                                           const std::vector<FoundBirthday>& birthdays,
                                           const ShortDateFormat& format, int currentYear,
                                           std::chrono::year_month_day today);

// ImportBirthdays in two steps: what the birthdays alone decide (each date text, each name's
// hash, a birth date after today) before the lists are locked, then the import into them, so that
// others wait for the lists only as long as the lists themselves take.
class BirthdayImport {
public:
    // The birthdays, format and year must outlive the import.
    BirthdayImport(const std::vector<FoundBirthday>& birthdays, const ShortDateFormat& format,
                   int currentYear, std::chrono::year_month_day today);
    // Imports into lists as ImportBirthdays does; once only.
    std::vector<ImportOutcome> Into(PeopleLists& lists);

private:
    const std::vector<FoundBirthday>& birthdays_;
    const ShortDateFormat& format_;
    int currentYear_;
    std::vector<ImportOutcome> outcomes_; // the reason set for a date after today
    std::vector<std::uint64_t> keys_;     // by day and folded name
};

} // namespace keldora
