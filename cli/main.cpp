// keldora-cli: the people lists and their compatibility percentages from the command line.
#include "App.h"
#include "Commands.h"
#include "Errors.h"
#include "FileMapping.h"
#include "OutputFile.h"
#include "SafeText.h"
#include "ShortDateFormat.h"
#include "Translate.h"
#include "Translations.h"

#include <CLI/CLI.hpp>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include <unistd.h>

namespace {

constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

void WriteError(std::string_view message) {
    // A message may quote a name or a date text as the user gave it.
    std::string line = keldora::SafeDisplayText(keldora::WithFullStop(std::string(message)));
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

// The command's whole output in one piece; false when it did not all reach standard output.
bool WriteOutput(const std::string& out) {
    const bool written = std::fwrite(out.data(), 1, out.size(), stdout) == out.size();
    return std::fflush(stdout) == 0 && written;
}

// A shell's "> name.txt" has emptied the list already; no command may then run on what is left of
// the lists, nor write there. The message goes to whichever stream is no list file.
bool OutputIsAListFile() {
    const std::optional<std::string> out = keldora::cli::ListFileOpenAs(STDOUT_FILENO);
    const std::optional<std::string> err = keldora::cli::ListFileOpenAs(STDERR_FILENO);
    if (!out && !err)
        return false;
    const std::string message =
        keldora::Fill(out ? _("Refusing to run with standard output writing to the list file %s.")
                          : _("Refusing to run with standard error writing to the list file %s."),
                      {out ? *out : *err}) +
        "\n";
    if (!err)
        std::fwrite(message.data(), 1, message.size(), stderr);
    else if (!out)
        std::fwrite(message.data(), 1, message.size(), stdout);
    return true;
}

// CLI11's usage errors quote the command line, which may hold anything: the message is shown as
// every other message is. Help and version are CLI11's own text, on standard output.
int ExitOnParseError(CLI::App& app, const CLI::ParseError& error) {
    if (error.get_exit_code() == 0)
        return app.exit(error);
    const std::string message =
        keldora::SafeDisplayLines(keldora::cli::TranslatedCliMessage(error.what())) + "\n" +
        keldora::Fill(_("Run with %s for more information."), {"--help"}) + "\n";
    std::fwrite(message.data(), 1, message.size(), stderr);
    return ExitUsage;
}

} // namespace

int main(int argc, char** argv) {
    // A file-size limit then fails the write ("Stream write error") instead of killing the
    // program in the middle of a save.
    std::signal(SIGXFSZ, SIG_IGN);
    std::setlocale(LC_ALL, "");
    keldora::BindTranslations(keldora::ProgramFolder());
    keldora::ReadShortDateFormat();

    if (OutputIsAListFile())
        return ExitFailure;

    std::string out;
    auto app = keldora::cli::MakeApp(out);
    // The lists kept mapped until the end are let go of at once, on several threads, once the
    // output is written: left to the process's end, their pages went one after the other.
    struct DropMappingsAtEnd {
        ~DropMappingsAtEnd() { keldora::DropMappedPagesBeforeExit(); }
    } dropMappings;

    try {
        app->parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // --help and --version end the parse too, as successes.
        return ExitOnParseError(*app, error);
    } catch (const keldora::cli::ShownFailure& failure) {
        const bool written = WriteOutput(out);
        if (*failure.what() != '\0')
            WriteError(failure.what());
        if (!written)
            WriteError(keldora::EWriteError().what());
        return ExitFailure;
    } catch (const keldora::EKeldoraError& error) {
        WriteError(error.what());
        return ExitFailure;
    } catch (const std::bad_alloc&) {
        WriteError(keldora::EOutOfResources().what());
        return ExitFailure;
    } catch (const std::exception& error) {
        WriteError(error.what());
        return ExitFailure;
    }
    if (!WriteOutput(out)) {
        WriteError(keldora::EWriteError().what());
        return ExitFailure;
    }
    return 0;
}
