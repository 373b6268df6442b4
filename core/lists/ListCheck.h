// The checks of a list kept for years: everything in name.txt and date.txt that makes a person
// come out wrong, found without changing anything.
#pragma once

#include "EntryList.h"
#include "PeopleLists.h"
#include "ShortDateFormat.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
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

// A person's problem as ListChecker tells it: its message lives only as long as the call that
// tells it.
struct PersonProblem {
    ProblemKind kind;
    std::size_t position;
    std::optional<std::size_t> firstPosition; // for a repeat: where it stood first
    std::string_view message;
    bool utf8 = false; // the message is known to be valid UTF-8 (it may be so otherwise too)
};

// The checks of one pair of lists, looked for once and then told position by position, so that a
// long list's problems can be written in pieces on several threads instead of held all at once.
// The lists must stay as they are while a checker reads them.
class ListChecker {
public:
    // Reads every date text once and finds every name that an earlier one equals without regard
    // to case (FindName's rule), each on the processor's cores.
    ListChecker(const PeopleLists& lists, const ShortDateFormat& format, int currentYear,
                std::chrono::year_month_day today);
    ~ListChecker();

    // The problems of whole files and of the lists' lengths, which come first.
    std::vector<ListProblem> FileProblems() const;
    // The positions that people's problems are looked for at: the longer list's length.
    std::size_t Positions() const { return positions_; }
    // Appends the problems of positions [begin, end) in order: an empty name, a control character
    // in a name, a date text that does not read (with ParseDateText's reason), a birth date after
    // today, a name that an earlier one equals without regard to case and, reported instead of
    // that, the same name with the same date. Safe on several threads at once.
    void ProblemsAt(std::size_t begin, std::size_t end, std::vector<ListProblem>& problems) const;
    // The same problems, each told as it is found, with nothing kept: a long report's lines are
    // written straight from them.
    void ProblemsAt(std::size_t begin, std::size_t end,
                    const std::function<void(const PersonProblem&)>& tell) const;
    // Only the same problems' messages, each as a line ending in '\n', appended to out: a long
    // report's text is then put together where it is written.
    void LinesAt(std::size_t begin, std::size_t end, std::string& out) const;

private:
    struct Messages;
    template <typename Write>
    void EachProblem(std::size_t begin, std::size_t end, Write write) const;

    const PeopleLists& lists_;
    const ShortDateFormat& format_;
    int currentYear_;
    std::chrono::sys_days today_;
    std::size_t positions_;
    // Per position: its date text's day (NoDay when it does not read or there is none), and its
    // name's link to the earlier position it repeats (see SamePersonBit), side by side: linking
    // a name reads both.
    struct Person {
        // The day, doubled, and 1 more when the name is shown as it stands (see PlainTexts).
        std::int32_t dayAndPlain;
        std::uint32_t link;

        std::int32_t Day() const { return dayAndPlain >> 1; }
        bool Plain() const { return (dayAndPlain & 1) != 0; }
    };
    ListBuffer<Person> people_;
    std::unique_ptr<const Messages> messages_; // the translated patterns, looked up once
};

// Every problem: FileProblems, then ProblemsAt over every position.
std::vector<ListProblem> CheckPeopleLists(const PeopleLists& lists, const ShortDateFormat& format,
                                          int currentYear, std::chrono::year_month_day today);

// The text as a message shows it: C0 controls and DEL as \xNN, so that one problem stays one
// line and says which byte it is; then made safe for a terminal (SafeDisplayText).
std::string ShownEntry(std::string_view entry);

} // namespace keldora
