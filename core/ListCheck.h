// The checks of a list kept for years: everything in name.txt and date.txt that makes a person
// come out wrong, found without changing anything.
#pragma once

#include "PeopleLists.h"
#include "ShortDateFormat.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keldora {

enum class ProblemKind {
    MarkedFile, // a byte-order mark at the start
    BytesAfterNul,
    LengthsDiffer,
    EmptyName,
    ControlCharacter,
    DateDoesNotRead,
    DateInFuture,
    SameName,
    SamePerson,
};

// The kind as scripts see it: "byte_order_mark", "date_does_not_read", ...
std::string_view ProblemKindName(ProblemKind kind);

struct ListProblem {
    ProblemKind kind;
    std::optional<std::string> file;          // the file, for problems of a whole file
    std::optional<std::size_t> position;      // the position, for problems of a person
    std::optional<std::size_t> firstPosition; // for a repeat: where it stood first
    std::string message;                      // one line, beginning with where it is
};

// Every problem, file problems first, then by position: a byte-order mark, bytes after a NUL,
// lists of different lengths, empty names, control characters in a name, a date text that does
// not read (with ParseDateText's reason), a birth date after today, a name that an earlier one
// equals without regard to case (FindName's rule) and, reported instead of that, the same name
// with the same date.
// The file problems come from what the load saw of each file (PeopleLists' file states).
std::vector<ListProblem> CheckPeopleLists(const PeopleLists& lists, const ShortDateFormat& format,
                                          int currentYear, std::chrono::year_month_day today);

// The text as a message shows it: C0 controls and DEL as \xNN, so that one problem stays one
// line and says which byte it is; then made safe for a terminal (SafeDisplayText).
std::string ShownEntry(std::string_view entry);

} // namespace keldora
