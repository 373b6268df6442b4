// chart PERSON... -o FILE: the persons' curves drawn into an SVG, PNG or PDF file.
#include "ChartModule.h"
#include "Commands.h"
#include "DayRange.h"
#include "Errors.h"
#include "Help.h"
#include "OutputFile.h"
#include "PersonArgument.h"
#include "Translate.h"

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

namespace keldora::cli {

namespace {

namespace fs = std::filesystem;

struct ChartOptions {
    std::vector<std::string> persons;
    DayRangeOptions range;
    std::string output;
};

// The format the file's extension names, without regard to case.
std::optional<ChartFormat> FormatOfFile(const std::string& fileName) {
    std::string extension = fs::path(fileName).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    });
    if (extension == ".svg")
        return ChartFormat::Svg;
    if (extension == ".png")
        return ChartFormat::Png;
    if (extension == ".pdf")
        return ChartFormat::Pdf;
    return std::nullopt;
}

// The chart module, loaded the first time a chart is drawn; it stays loaded until the program
// ends, as Qt does not expect to be unloaded. It is looked for beside the program (a build) and
// then in the installed layout's module folder, both found from the program's own file, never on
// the library path, so that no other file of that name is loaded in its place.
RenderChartFunction* LoadChartModule() {
    std::error_code error;
    const fs::path folder = fs::read_symlink("/proc/self/exe", error).parent_path();
    const fs::path besideProgram = folder / "keldora-chart.so";
    const fs::path installed =
        (folder / KELDORA_CHART_MODULE_FOLDER / "keldora-chart.so").lexically_normal();
    const fs::path module = fs::exists(besideProgram, error) ? besideProgram : installed;
    void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        throw EKeldoraError(Fill(_("Cannot load the chart module: %s"), {::dlerror()}));
    void* symbol = ::dlsym(handle, RenderChartSymbol);
    if (symbol == nullptr)
        throw EKeldoraError(
            Fill(_("Cannot load the chart module: %s has no chart routine"), {module.string()}));
    return reinterpret_cast<RenderChartFunction*>(symbol);
}

void RunChart(const ChartOptions& options) {
    const std::optional<ChartFormat> format = FormatOfFile(options.output);
    if (!format)
        throw EKeldoraError(
            Fill(_("Cannot write a chart to %s: the file name must end in .svg, .png or .pdf"),
                 {options.output}));
    const DayRange range = ReadDayRange(options.range);
    const DateReader dates;
    ListedPeople people;
    std::vector<ChartPerson> persons;
    for (const Person& person : ReadPersons(options.persons, dates, people))
        persons.push_back({PersonLabel(person), person.date});
    const ChartData chart = MakeChartData(std::move(persons), range.first, range.days, range.today);

    std::string bytes;
    std::string error;
    if (!LoadChartModule()(chart, *format, bytes, error))
        throw EKeldoraError(error);
    // Written beside the output and renamed over it: a chart that fails leaves no file behind
    // and an older chart whole.
    WriteOutputFile(options.output, bytes, _("write the chart"));
}

} // namespace

void AddChartCommand(CLI::App& app, std::string& /*out*/) {
    auto options = std::make_shared<ChartOptions>();
    CLI::App* command = app.add_subcommand(
        "chart", _("Draw the physical, emotional and intellectual curves of one to four PERSONs"));
    command->footer(CommandFooter(
        _("The file's extension gives the format: .svg, .png or .pdf. Each cycle has the\n"
          "colour of the window's grid (physical red, emotional green, intellectual aqua),\n"
          "each PERSON a line style; the days run left to right, today is marked. For two\n"
          "PERSONs the rows below the curves show the days both are high and the days both\n"
          "are critical (a curve crossing zero), in each cycle. An existing FILE is replaced\n"
          "only once the whole chart is drawn.")));
    command->add_option("person", options->persons, _("One to four persons"))
        ->required()
        ->expected(1, 4)
        ->type_name("PERSON");
    AddDayRangeOptions(*command, options->range);
    command->add_option("-o,--output", options->output, _("The file to write"))
        ->required()
        ->type_name("FILE");
    command->callback([options] { RunChart(*options); });
}

} // namespace keldora::cli
