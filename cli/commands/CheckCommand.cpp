// check: every problem of the lists, one line each, changing nothing.
#include "Commands.h"
#include "DateText.h"
#include "Help.h"
#include "JsonLines.h"
#include "ListAccess.h"
#include "TablePieces.h"
#include "Translate.h"

#include <atomic>
#include <memory>

namespace keldora::cli {

namespace {

struct CheckOptions {
    bool json = false;
};

// One line of the report, text or JSON. The file problems are told as whole problems, the people's
// as they are found.
void WriteProblem(const CheckOptions& options, ProblemKind kind,
                  const std::optional<std::string>& file, std::optional<std::size_t> position,
                  std::optional<std::size_t> firstPosition, std::string_view message,
                  std::string& out) {
    if (!options.json) {
        out += message;
        out += '\n';
        return;
    }
    JsonLine line(out);
    line.Text("kind", ProblemKindName(kind)).TextOrNull("file", file);
    if (position)
        line.Integer("position", static_cast<std::int64_t>(*position));
    else
        line.Null("position");
    if (firstPosition)
        line.Integer("first_position", static_cast<std::int64_t>(*firstPosition));
    else
        line.Null("first_position");
    line.Text("message", message).End();
}

void RunCheck(const CheckOptions& options, std::string& out) {
    const PeopleLists lists = LoadLists();
    const ListChecker checker(lists, CurrentShortDateFormat(), LocalCurrentYear(), LocalToday());
    const std::vector<ListProblem> fileProblems = checker.FileProblems();
    for (const ListProblem& problem : fileProblems)
        WriteProblem(options, problem.kind, problem.file, problem.position, problem.firstPosition,
                     problem.message, out);
    // A list with many repeated names has a problem at nearly every position: they are told in
    // pieces as they are found, never all held at once.
    std::atomic<bool> found = !fileProblems.empty();
    WriteInPieces(checker.Positions(), out,
                  [&](std::size_t begin, std::size_t end, std::string& piece) {
                      const std::optional<std::string> noFile;
                      bool any = false;
                      checker.ProblemsAt(begin, end, [&](const PersonProblem& problem) {
                          WriteProblem(options, problem.kind, noFile, problem.position,
                                       problem.firstPosition, problem.message, piece);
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
