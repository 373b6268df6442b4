// check: every problem of the lists, one line each, changing nothing.
#include "Commands.h"
#include "DateText.h"
#include "Help.h"
#include "JsonLines.h"
#include "ListAccess.h"
#include "TablePieces.h"
#include "Translate.h"

#include <array>
#include <atomic>
#include <charconv>
#include <cstdint>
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
        std::string scratch;
        AppendJsonText(out, JsonUtf8(problem.message, scratch));
        out += "}\n";
    }

private:
    static void AppendNumber(std::size_t number, std::string& out) {
        char digits[24];
        const auto written =
            std::to_chars(digits, digits + sizeof digits, static_cast<std::int64_t>(number));
        out.append(digits, written.ptr);
    }

    std::array<std::string, static_cast<std::size_t>(ProblemKind::SamePerson) + 1> kindPrefixes_;
    std::string firstPosition_;
    std::string message_;
};

void RunCheck(const CheckOptions& options, std::string& out) {
    const PeopleLists lists = LoadLists();
    const ListChecker checker(lists, CurrentShortDateFormat(), LocalCurrentYear(), LocalToday());
    const std::vector<ListProblem> fileProblems = checker.FileProblems();
    for (const ListProblem& problem : fileProblems)
        WriteProblem(options, problem, out);
    const PersonJsonLines jsonLines;
    // A list with many repeated names has a problem at nearly every position: they are told in
    // pieces as they are found, never all held at once.
    std::atomic<bool> found = !fileProblems.empty();
    WriteInPieces(checker.Positions(), out,
                  [&](std::size_t begin, std::size_t end, std::string& piece) {
                      bool any = false;
                      checker.ProblemsAt(begin, end, [&](const PersonProblem& problem) {
                          if (options.json) {
                              jsonLines.Write(problem, piece);
                          } else {
                              piece += problem.message;
                              piece += '\n';
                          }
                          any = true;
                      });
                      if (any)
                          found = true;
                  });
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
