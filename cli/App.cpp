/*
 * Builds the CLI11 parser with its subcommands and puts CLI11's own wording into the user's
 * language. MakeApp sets the translated words and the footer on the main app first, because a
 * CLI11 subcommand copies them from its parent when it is added. Errors are translated separately,
 * by matching CLI11's English text.
 */
#include "App.h"

#include "Commands.h"
#include "Help.h"
#include "Translate.h"

#include <array>
#include <string_view>

namespace keldora::cli {

namespace {

// CLI11's words around the program's own, in the language of the rest of the help.
void TranslateCliWords(CLI::App& app) {
    auto formatter = app.get_formatter();
    for (const char* label : {N_("Usage"), N_("OPTIONS"), N_("SUBCOMMAND"), N_("SUBCOMMANDS"),
                              N_("Positionals"), N_("REQUIRED"), N_("Needs"), N_("Excludes")})
        formatter->label(label, _(label));
    app.option_defaults()->group(_("Options"));
    app.group(_("Subcommands"));
    // Replaces the help flag CLI11 adds by itself, whose description is English.
    app.set_help_flag("-h,--help", _("Print this help message and exit"));
}

// CLI11's messages of a wrong command line that the program meets, as head + value + tail.
struct CliMessage {
    std::string_view head;
    std::string_view tail;
    const char* translated; // the value as %s
};
// The first match wins, so the order counts: "A subcommand is required" also fits the last entry,
// which would treat "A subcommand" as the value.
const std::array<CliMessage, 4> CliMessages{{
    {"A subcommand is required", "", N_("A subcommand is required")},
    {"The following argument was not expected: ", "",
     N_("The following argument was not expected: %s")},
    {"The following arguments were not expected: ", "",
     N_("The following arguments were not expected: %s")},
    {"", " is required", N_("%s is required")},
}};

} // namespace

std::string TranslatedCliMessage(const std::string& message) {
    for (const CliMessage& known : CliMessages) {
        const std::string_view text = message;
        // The length check stops head and tail from overlapping, which would make the value's
        // length wrap around. For "NAME is required", 16 - 0 - 12 leaves the 4 characters of NAME.
        if (text.size() >= known.head.size() + known.tail.size() && text.starts_with(known.head) &&
            text.ends_with(known.tail))
            return Fill(_(known.translated),
                        {text.substr(known.head.size(),
                                     text.size() - known.head.size() - known.tail.size())});
    }
    // An unknown message stays in English.
    return message;
}

std::unique_ptr<CLI::App> MakeApp(std::string& out) {
    auto app = std::make_unique<CLI::App>(
        _("The biorhythm compatibility of the people in name.txt and date.txt."), "keldora-cli");
    TranslateCliWords(*app);
    app->set_version_flag("--version", "keldora-cli " KELDORA_VERSION,
                          _("Display program version information and exit"));
    // Exactly one subcommand: none or a second one is a usage error.
    app->require_subcommand(1);
    app->footer(CommonHelpText());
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
