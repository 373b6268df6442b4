// compat MAIN PERSON...: each person compared with the main one.
#include "Commands.h"
#include "Comparison.h"
#include "Help.h"
#include "JsonLines.h"
#include "PersonArgument.h"
#include "Table.h"
#include "Translate.h"

#include <memory>

namespace keldora::cli {

namespace {

// Compares one main person with others and appends the result to out, as JSON lines or as a table.
// AddCompatCommand binds the arguments to a shared CompatOptions; once the command line is parsed,
// its callback passes them to RunCompat, which reads the persons and compares their dates with the
// main one's. JSON goes out person by person, while table rows are gathered and written at the
// end.
struct CompatOptions {
    std::string main;
    std::vector<std::string> persons;
    bool json = false;
};

void RunCompat(const CompatOptions& options, std::string& out) {
    const DateReader dates;
    ListedPeople people;
    const Person main = ReadPerson(options.main, dates, people);
    const std::vector<Person> persons = ReadPersons(options.persons, dates, people);

    std::vector<std::vector<std::string>> rows;
    for (const Person& person : persons) {
        // MAIN goes first: the help text promises the offset as PERSON minus MAIN, so swapping the
        // arguments would break that.
        const Comparison comparison = Compare(main.date, person.date);
        if (options.json) {
            JsonLine line(out);
            line.TextOrNull("name", person.name).Text("date", IsoDateText(person.date));
            WriteComparison(line, comparison);
            line.End();
            continue;
        }
        // The cells must stand in the order of ComparisonColumns. A person without a name gets an
        // empty cell here, where JSON has null.
        std::vector<std::string> row{person.name.value_or(""), IsoDateText(person.date),
                                     std::to_string(comparison.offset)};
        for (const Cycle cycle : AllCycles)
            row.push_back(std::to_string(comparison.Percentage(cycle)));
        row.push_back(MeanText(comparison));
        rows.push_back(std::move(row));
    }
    if (!options.json)
        WriteTable(ComparisonColumns(), rows, out);
}

} // namespace

void AddCompatCommand(CLI::App& app, std::string& out) {
    auto options = std::make_shared<CompatOptions>();
    CLI::App* command = app.add_subcommand(
        "compat", _("Compare each PERSON with MAIN: day offset and percentages"));
    command->footer(CommandFooter(
        _("For each PERSON: the day offset (PERSON minus MAIN), the physical, emotional and\n"
          "intellectual percentages (even numbers from 0 to 100) and their mean.")));
    command->add_option("main", options->main, _("The main person"))->required()->type_name("MAIN");
    command->add_option("person", options->persons, _("The persons to compare with MAIN"))
        ->required()
        ->type_name("PERSON");
    command->add_flag("--json", options->json,
                      _("One JSON object per line and PERSON: name (null for a date), date, "
                        "offset, physical, emotional, intellectual, mean"));
    // The captured shared pointer keeps the options alive after this function returns, since
    // parsing fills them later; out is only referenced and must outlive the parse.
    command->callback([options, &out] { RunCompat(*options, out); });
}

} // namespace keldora::cli
