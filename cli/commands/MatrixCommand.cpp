// matrix PERSON PERSON...: every pair among two to eight persons.
#include "Commands.h"
#include "Comparison.h"
#include "Help.h"
#include "JsonLines.h"
#include "PersonArgument.h"
#include "Table.h"
#include "Translate.h"

#include <algorithm>
#include <memory>

namespace keldora::cli {

namespace {

// Compares two to eight persons with one another and prints the result as JSON lines or as tables.
// RunMatrix checks the count, reads the persons and then takes one of two paths. For JSON it
// visits each pair once; for tables it first fills a square grid of comparisons, which
// RenderMatrix then draws once per cycle and once for the means, with a function passed in that
// picks each cell's text. AddMatrixCommand declares the options and binds them to RunMatrix.
inline constexpr int MinPersons = 2;
inline constexpr int MaxPersons = 8;

struct MatrixOptions {
    std::vector<std::string> persons;
    bool json = false;
};

// One table: the title in the corner, a row and a column per person.
template <typename CellText>
void RenderMatrix(std::string_view title, std::size_t labelWidth,
                  const std::vector<std::string>& labels,
                  const std::vector<std::vector<Comparison>>& comparisons, CellText cellText,
                  std::string& out) {
    // The width is set for the label column alone, so that it can match the other tables.
    std::vector<Column> columns{{std::string(title), Align::Left, labelWidth}};
    for (const std::string& label : labels)
        columns.push_back({label, Align::Right});
    std::vector<std::vector<std::string>> rows;
    for (std::size_t row = 0; row < labels.size(); ++row) {
        // Each row opens with its label and so has one cell more than there are persons, as many
        // as there are columns: 3 persons give 4 of each. The grid must be square and in the order
        // of the labels.
        rows.push_back({labels[row]});
        for (std::size_t column = 0; column < labels.size(); ++column)
            rows.back().push_back(cellText(comparisons[row][column]));
    }
    WriteTable(std::move(columns), rows, out);
}

void RunMatrix(const MatrixOptions& options, std::string& out) {
    // Counted here rather than by the parser, whose help would then show only the least count.
    const auto count = static_cast<int>(options.persons.size());
    // Thrown as CLI11's own error type, before any person is read.
    if (count < MinPersons || count > MaxPersons)
        throw CLI::ValidationError(
            "person", Fill(_("two to eight persons are needed, not %s"), {std::to_string(count)}));
    const DateReader dates;
    ListedPeople people;
    const std::vector<Person> persons = ReadPersons(options.persons, dates, people);

    if (options.json) {
        // Starting at first + 1 leaves out a person against themselves and the same pair reversed:
        // 3 persons give (0,1), (0,2) and (1,2), and 8 give 28 lines.
        for (std::size_t first = 0; first < persons.size(); ++first)
            for (std::size_t second = first + 1; second < persons.size(); ++second) {
                // The order of the arguments matters, as the offset is the second date minus the
                // first.
                const Comparison comparison = Compare(persons[first].date, persons[second].date);
                JsonLine line(out);
                line.TextOrNull("first_name", persons[first].name)
                    .Text("first_date", IsoDateText(persons[first].date))
                    .TextOrNull("second_name", persons[second].name)
                    .Text("second_date", IsoDateText(persons[second].date));
                WriteComparison(line, comparison);
                line.End();
            }
        return;
    }

    std::vector<std::string> labels;
    // Unlike the JSON path this holds both orders of a pair and the diagonal, 64 comparisons for 8
    // persons. They are worked out once and serve all the tables.
    std::vector<std::vector<Comparison>> comparisons(persons.size());
    for (std::size_t row = 0; row < persons.size(); ++row) {
        labels.push_back(PersonLabel(persons[row]));
        for (const Person& column : persons)
            comparisons[row].push_back(Compare(persons[row].date, column.date));
    }
    // The four tables stand one under another: their first columns are made as wide as the widest
    // title.
    std::size_t labelWidth = DisplayWidth(_("Mean"));
    // Measured by display width, not bytes, since a translated title may hold characters of
    // several bytes.
    for (const Cycle cycle : AllCycles)
        labelWidth = std::max(labelWidth, DisplayWidth(CycleTitle(cycle)));
    for (const Cycle cycle : AllCycles) {
        RenderMatrix(
            CycleTitle(cycle), labelWidth, labels, comparisons,
            [cycle](const Comparison& c) { return std::to_string(c.Percentage(cycle)); }, out);
        // The blank line parts a table from the next; the means come last and get none.
        out += '\n';
    }
    RenderMatrix(
        _("Mean"), labelWidth, labels, comparisons, [](const Comparison& c) { return MeanText(c); },
        out);
}

} // namespace

void AddMatrixCommand(CLI::App& app, std::string& out) {
    // Shared with the callback, as the parser fills the options after this function has returned.
    auto options = std::make_shared<MatrixOptions>();
    CLI::App* command =
        app.add_subcommand("matrix", _("Compare every pair among two to eight persons"));
    command->footer(CommandFooter(
        _("One table per cycle and one of the means, a row and a column per person, each\n"
          "labelled by its name or, for a date, by the date.")));
    // Being required asks for at least one person; the range of two to eight is enforced in
    // RunMatrix.
    command->add_option("person", options->persons, _("Two to eight persons"))
        ->required()
        ->type_name("PERSON");
    command->add_flag("--json", options->json,
                      _("One JSON object per line and pair: first_name, first_date, "
                        "second_name, second_date (names null for a date), offset (second minus "
                        "first), physical, emotional, intellectual, mean"));
    command->callback([options, &out] { RunMatrix(*options, out); });
}

} // namespace keldora::cli
