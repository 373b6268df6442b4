// The people lists: names and their birth dates as date texts, parallel by position, kept in
// name.txt and date.txt in the current folder.
#pragma once

#include "DateValue.h"
#include "ListFile.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace keldora {

inline constexpr const char* NameFileName = "name.txt";
inline constexpr const char* DateFileName = "date.txt";

// Position of the first entry equal to text without regard to letter case (EqualIgnoringCase),
// whole entries only; -1 when there is none.
std::ptrdiff_t FindName(const EntryList& list, std::string_view text);

// The entry at position, or the empty text when position is negative or past the end.
std::string DateTextAt(const EntryList& dates, std::ptrdiff_t position);

class PeopleLists {
public:
    PeopleLists() = default;
    PeopleLists(EntryList names, EntryList dates)
        : nameList(std::move(names)), dateList(std::move(dates)) {}

    // Replaces the name list from name.txt, then the date list from date.txt. A failure with
    // name.txt leaves both lists as they were; one with date.txt leaves the names replaced.
    void LoadPeopleLists();

    std::ptrdiff_t FindName(std::string_view text) const;
    std::string DateTextAt(std::ptrdiff_t position) const;

    // Appends the name and the date text of the value (four-digit years), then saves both files.
    void AddPerson(std::string name, DateValue value);

    // Writes name.txt, then date.txt. A failure with name.txt leaves date.txt untouched.
    void SavePeopleLists() const;

    EntryList nameList;
    EntryList dateList;
};

} // namespace keldora
