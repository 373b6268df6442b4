#include "App.h"

#include "Commands.h"
#include "Help.h"

namespace keldora::cli {

std::unique_ptr<CLI::App> MakeApp(std::string& out) {
    auto app = std::make_unique<CLI::App>(
        "The biorhythm compatibility of the people in name.txt and date.txt.", "keldora-cli");
    app->set_version_flag("--version", "keldora-cli " KELDORA_VERSION);
    app->require_subcommand(1);
    app->footer(std::string(CommonHelp));
    AddCompatCommand(*app, out);
    AddListCommand(*app, out);
    AddAddCommand(*app, out);
    AddRankCommand(*app, out);
    AddMatrixCommand(*app, out);
    AddCheckCommand(*app, out);
    AddRemoveCommand(*app, out);
    AddRenameCommand(*app, out);
    AddRedateCommand(*app, out);
    AddRepairCommand(*app, out);
    AddImportCommand(*app, out);
    AddExportCommand(*app, out);
    AddChartCommand(*app, out);
    AddDaysCommand(*app, out);
    return app;
}

} // namespace keldora::cli
