// The manual and the completions follow the command line they are given: a command or option
// added to the app appears in both without anyone editing a script, and text from the help that
// roff or a shell would read as markup or code stays text.
#include "CommandModel.h"
#include "Completions.h"
#include "Manual.h"
#include "TestSupport.h"

#include <CLI/CLI.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;
using namespace keldora::docs;

namespace {

// A command line shaped like the program's, with a command of the kind other commands add.
std::unique_ptr<CLI::App> MakeDemoApp() {
    auto app = std::make_unique<CLI::App>("Demo of the generators.", "demo-cli");
    app->require_subcommand(1);
    CLI::App* chart = app->add_subcommand("chart", "Draw the [cycles] of PERSON: as a picture");
    static std::string person, colour, file;
    chart->add_option("PERSON", person, "Whose cycles")->required()->type_name("PERSON");
    chart->add_option("--palette", colour, "The colours")->check(CLI::IsMember({"dark", "light"}));
    chart->add_option("-o,--output", file, "Where to write it")->type_name("FILE");
    chart->footer(".TH a line that roff would take for a request\n\\fB not bold");
    return app;
}

struct Generators : ::testing::Test {
    keldora::test::TempFolder folder;

    // What bash offers for the words, the last one under the cursor, in the fixture's folder.
    std::string BashOffers(const std::string& script, const std::string& words) {
        keldora::test::WriteBytes(folder.Path() / "demo-cli.bash", script);
        const std::string command = ". ./demo-cli.bash; COMP_WORDS=(" + words +
                                    "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); "
                                    "_keldora_cli demo-cli; printf \"%s \" \"${COMPREPLY[@]}\"";
        return keldora::test::RunProgram("/bin/bash", {"-c", command}, {.environment = {}}).out;
    }
};

TEST_F(Generators, ANewCommandAndItsOptionsAreReadFromTheApp) {
    auto app = MakeDemoApp();
    const CommandLine line = ReadCommandLine(*app);
    ASSERT_EQ(line.commands.size(), 1u);
    const Command& chart = line.commands[0];
    EXPECT_EQ(chart.name, "chart");
    EXPECT_EQ(chart.Usage("demo-cli"), "demo-cli chart [OPTIONS] PERSON");
    ASSERT_EQ(chart.positionals.size(), 1u);
    EXPECT_EQ(chart.positionals[0].kind, ValueKind::Person);
    ASSERT_EQ(chart.options.size(), 3u); // --help, --palette, --output
    EXPECT_EQ(chart.options[1].kind, ValueKind::Choice);
    EXPECT_EQ(chart.options[1].choices, (std::vector<std::string>{"dark", "light"}));
    EXPECT_EQ(chart.options[2].names, (std::vector<std::string>{"-o", "--output"}));
    EXPECT_EQ(chart.options[2].kind, ValueKind::File);
}

TEST_F(Generators, BashCompletesANewCommandItsChoicesAndPersons) {
    auto app = MakeDemoApp();
    const std::string script = BashCompletion(ReadCommandLine(*app));
    keldora::test::WriteBytes(folder.Path() / "name.txt", "Petra\r\nPaul\r\nOleg\r\n");
    EXPECT_EQ(BashOffers(script, "demo-cli ch"), "chart ");
    EXPECT_EQ(BashOffers(script, "demo-cli chart --pal"), "--palette ");
    EXPECT_EQ(BashOffers(script, "demo-cli chart --palette l"), "light ");
    EXPECT_EQ(BashOffers(script, "demo-cli chart --palette dark P"), "Petra Paul ");
}

TEST_F(Generators, FishAndZshNameTheNewCommandAndItsChoices) {
    auto app = MakeDemoApp();
    const CommandLine line = ReadCommandLine(*app);
    const std::string fish = FishCompletion(line);
    EXPECT_NE(fish.find("-l palette -x -a 'dark light'"), std::string::npos) << fish;
    EXPECT_NE(fish.find("-a 'chart'"), std::string::npos) << fish;
    const std::string zsh = ZshCompletion(line);
    EXPECT_NE(zsh.find("--palette=[The colours]:TEXT:(dark light)"), std::string::npos) << zsh;
    // The brackets and the colon of the description would end an option's zsh description early.
    EXPECT_NE(zsh.find("chart:Draw the \\[cycles\\] of PERSON\\: as a picture"), std::string::npos)
        << zsh;
}

TEST_F(Generators, TheManualHasTheNewCommandAndKeepsItsHelpAsText) {
    auto app = MakeDemoApp();
    const std::string page = CliManual(ReadCommandLine(*app), "9.9.9", {}, "C.UTF-8");
    EXPECT_NE(page.find(".SS \"demo\\-cli chart [OPTIONS] PERSON\""), std::string::npos) << page;
    EXPECT_NE(page.find("\\fB\\-\\-palette\\fR"), std::string::npos) << page;
    // A footer line that begins with a dot, and a backslash, print as written.
    EXPECT_NE(page.find("\n\\&.TH a line"), std::string::npos) << page;
    EXPECT_NE(page.find("\n\\efB not bold"), std::string::npos) << page;
}

} // namespace
