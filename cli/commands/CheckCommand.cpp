// check: every problem of the lists, one line each, changing nothing.
#include "Commands.h"
#include "DateText.h"
#include "Help.h"
#include "JsonLines.h"
#include "ListAccess.h"
#include "TablePieces.h"
#include "Translate.h"
#include "Utf8.h"

#include <langinfo.h>

#include <array>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>

namespace keldora::cli {

namespace {

struct CheckOptions {
    bool json = false;
};

// One problem of a whole file or of the lists' lengths, as a line of text or JSON.
void WriteProblem(const CheckOptions& options, const ListProblem& problem, std::string& out) {
    if (!options.json) {
        out += problem.message;
        out += '\n';
        return;
    }
    JsonLine line(out);
    line.Text("kind", ProblemKindName(problem.kind)).TextOrNull("file", problem.file);
    if (problem.position)
        line.Integer("position", static_cast<std::int64_t>(*problem.position));
    else
        line.Null("position");
    if (problem.firstPosition)
        line.Integer("first_position", static_cast<std::int64_t>(*problem.firstPosition));
    else
        line.Null("first_position");
    line.Text("message", problem.message).End();
}

// The fixed texts of a person's problem as a JSON line, put together once as JsonLine puts them
// (each key quoted by AppendJsonText, after '{' or ','), so that each of a long report's lines
// writes only its values: a JsonLine per line took a third of check --json's time.
class PersonJsonLines {
public:
    PersonJsonLines() {
        for (std::size_t kind = 0; kind < kindPrefixes_.size(); ++kind) {
            std::string& prefix = kindPrefixes_[kind];
            prefix = "{";
            AppendJsonText(prefix, "kind");
            prefix += ':';
            std::string scratch;
            AppendJsonText(prefix,
                           JsonUtf8(ProblemKindName(static_cast<ProblemKind>(kind)), scratch));
            prefix += ',';
            AppendJsonText(prefix, "file");
            prefix += ":null,";
            AppendJsonText(prefix, "position");
            prefix += ':';
        }
        firstPosition_ = ",";
        AppendJsonText(firstPosition_, "first_position");
        firstPosition_ += ':';
        message_ = ",";
        AppendJsonText(message_, "message");
        message_ += ':';
    }

    void Write(const PersonProblem& problem, std::string& out) const {
        out += kindPrefixes_[static_cast<std::size_t>(problem.kind)];
        AppendNumber(problem.position, out);
        out += firstPosition_;
        if (problem.firstPosition)
            AppendNumber(*problem.firstPosition, out);
        else
            out += "null";
        out += message_;
        if (AsItIs(problem)) {
            out += '"';
            out += problem.message;
            out += '"';
        } else {
            std::string scratch;
            AppendJsonText(out, JsonUtf8(problem.message, scratch));
        }
        out += "}\n";
    }

private:
    // A message that JsonUtf8 gives as it is and AppendJsonText quotes as it is: no control
    // character, quote or backslash, and ASCII or, where JsonUtf8 converts nothing, valid
    // UTF-8. Asked once here instead of by each of them, which read each message twice more.
    bool AsItIs(const PersonProblem& problem) const {
        const std::string_view message = problem.message;
        constexpr std::uint64_t EachByte = 0x0101010101010101;
        constexpr std::uint64_t High = EachByte * 0x80;
        // Whether any byte of word is below n (n at most 0x80).
        const auto below = [](std::uint64_t word, std::uint64_t n) {
            return ((word - EachByte * n) & ~word & High) != 0;
        };
        std::uint64_t high = 0;
        std::size_t pos = 0;
        // Eight bytes at a time: a byte-wise loop was a sixth of check --json's time.
        for (; pos + 8 <= message.size(); pos += 8) {
            std::uint64_t word;
            std::memcpy(&word, message.data() + pos, sizeof word);
            if (below(word, 0x20) || below(word ^ (EachByte * std::uint64_t{'"'}), 1) ||
                below(word ^ (EachByte * std::uint64_t{'\\'}), 1))
                return false;
            high |= word & High;
        }
        for (; pos < message.size(); ++pos) {
            const auto byte = static_cast<unsigned char>(message[pos]);
            if (byte < 0x20 || byte == '"' || byte == '\\')
                return false;
            high |= byte & 0x80u;
        }
        // The checker knows most messages to be UTF-8 (reading each again was a twelfth of
        // check --json's time).
        return high == 0 || (utf8_ && (problem.utf8 || IsValidUtf8(message)));
    }

    static void AppendNumber(std::size_t number, std::string& out) {
        char digits[24];
        const auto written =
            std::to_chars(digits, digits + sizeof digits, static_cast<std::int64_t>(number));
        out.append(digits, written.ptr);
    }

    std::array<std::string, static_cast<std::size_t>(ProblemKind::SamePerson) + 1> kindPrefixes_;
    std::string firstPosition_;
    std::string message_;
    // The charset is UTF-8, or the C locale's ASCII: JsonUtf8 converts nothing.
    bool utf8_ = std::strcmp(::nl_langinfo(CODESET), "UTF-8") == 0 ||
                 std::strcmp(::nl_langinfo(CODESET), "ANSI_X3.4-1968") == 0;
};

void RunCheck(const CheckOptions& options, std::string& out) {
    const PeopleLists& lists = KeepUntilExit(LoadLists());
    const ListChecker checker(lists, CurrentShortDateFormat(), LocalCurrentYear(), LocalToday());
    const std::vector<ListProblem> fileProblems = checker.FileProblems();
    for (const ListProblem& problem : fileProblems)
        WriteProblem(options, problem, out);
    const PersonJsonLines jsonLines;
    // A list with many repeated names has a problem at nearly every position: they are told in
    // pieces as they are found, never all held at once.
    std::atomic<bool> found = !fileProblems.empty();
    // A piece of check's short lines is quickly written, and the hand-outs between the formatters
    // and the writer, one a piece, were what the report waited on: twice a table's rows a piece
    // (a million people: its writing 12.4 -> 7.4 ms; --json 70 -> 46 ms), which keeps a piece
    // within the room each buffer takes at once, --json's too.
    WriteInPieces(
        checker.Positions(), out,
        [&](std::size_t begin, std::size_t end, std::string& piece) {
            const std::size_t before = piece.size();
            if (options.json)
                checker.ProblemsAt(begin, end, [&](const PersonProblem& problem) {
                    jsonLines.Write(problem, piece);
                });
            else
                checker.LinesAt(begin, end, piece);
            if (piece.size() != before)
                found = true;
        },
        2 * RowsPerPiece);
    if (found)
        throw ShownFailure();
    if (!options.json)
        out += Fill(_("No problems: %s people, each with a name and a date text that reads"),
                    {std::to_string(lists.nameList.size())}) +
               "\n";
}

} // namespace

void AddCheckCommand(CLI::App& app, std::string& out) {
    auto options = std::make_shared<CheckOptions>();
    CLI::App* command =
        app.add_subcommand("check", _("Report every problem of name.txt and date.txt"));
    command->footer(ListCommandFooter(
        _("Changes nothing. One line per problem, with where it is: a byte-order mark, bytes\n"
          "after a NUL that the load does not keep, lists of different lengths, an empty name,\n"
          "a control character in a name, a date text that does not read (and why), a birth\n"
          "date in the future, a name listed twice without regard to case (a lookup finds the\n"
          "first only), and the same person (name and date) listed twice. Exit status 0 when\n"
          "there is none, 1 when something is reported. repair mends what needs no guessing.\n"
          "\n"
          "Example:\n"
          "  keldora-cli check\n"
          "  keldora-cli check --json")));
    command->add_flag("--json", options->json,
                      _("One JSON object per problem and line: kind, file, position, "
                        "first_position, message"));
    command->callback([options, &out] { RunCheck(*options, out); });
}

} // namespace keldora::cli
