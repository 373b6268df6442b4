// Writes keldora-cli's and keldora's manual pages and keldora-cli's shell completions from the
// command line the program parses with. The manual's examples are run through that same command
// line in a new folder, so they show what the program really answers.
//
// Usage: keldora-docs OUTPUT_FOLDER ABOUT_FILE VERSION [LANGUAGE]
//
// With a LANGUAGE (ru), only the manual pages are written, in that language: the help and the
// examples' output come from the program's own translated texts.
#include "App.h"
#include "Completions.h"
#include "Manual.h"
#include "ShortDateFormat.h"
#include "Translations.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <stdlib.h> // mkdtemp
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace keldora::docs;

namespace {

// The locale the examples are shown in: present on every Debian system.
constexpr const char* ExamplesLocale = "C.UTF-8";

const std::vector<std::vector<std::string>> ExampleLines = {
    {"add", "Anna", "1990-03-01"},
    {"add", "Boris", "03/13/1990"},
    {"add", "Vera", "1990-03-15"},
    {"add", "Gleb", "1990-03-18"},
    {"add", "Clara", "1985-11-20"},
    {"list"},
    {"compat", "Anna", "Boris", "Vera", "Gleb"},
    {"rank", "anna", "--by", "emotional", "--top", "3"},
    {"matrix", "Anna", "Boris", "Clara"},
    {"compat", "Anna", "1991-03-01", "--json"},
};

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

// The first line is the summary; the paragraphs follow, each ended by a blank line.
About ReadAbout(const std::string& text) {
    About about;
    std::istringstream lines(text);
    std::getline(lines, about.summary);
    std::string paragraph;
    for (std::string lineText; std::getline(lines, lineText);) {
        if (lineText.empty()) {
            if (!paragraph.empty())
                about.paragraphs.push_back(paragraph);
            paragraph.clear();
        } else {
            paragraph += (paragraph.empty() ? "" : " ") + lineText;
        }
    }
    if (!paragraph.empty())
        about.paragraphs.push_back(paragraph);
    if (about.summary.empty() || about.paragraphs.empty())
        throw std::runtime_error("the about file needs a summary line and a description");
    return about;
}

// Every example must succeed: one that no longer runs stops the build instead of showing a
// session that the program would not give.
std::vector<Example> RunExamples() {
    std::string pattern = (fs::temp_directory_path() / "keldora-docs-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a folder for the examples");
    const fs::path folder = pattern;
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    std::vector<Example> examples;
    try {
        for (const std::vector<std::string>& arguments : ExampleLines) {
            std::string out;
            auto app = keldora::cli::MakeApp(out);
            std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
            app->parse(reversed);
            examples.push_back({arguments, out});
        }
    } catch (const std::exception& failure) {
        fs::current_path(before);
        fs::remove_all(folder);
        throw std::runtime_error(std::string("an example of the manual failed: ") + failure.what());
    }
    fs::current_path(before);
    fs::remove_all(folder);
    return examples;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::cerr << "usage: keldora-docs OUTPUT_FOLDER ABOUT_FILE VERSION [LANGUAGE]\n";
        return 2;
    }
    // The English pages whatever the build's own environment says; LANGUAGE picks a catalogue
    // even in the examples' locale, which is not the C one.
    if (argc == 5)
        ::setenv("LANGUAGE", argv[4], 1);
    else
        ::unsetenv("LANGUAGE");
    const bool translated = argc == 5;
    try {
        const fs::path output = fs::absolute(argv[1]);
        const About about = ReadAbout(ReadFile(argv[2]));
        const std::string version = argv[3];
        if (!std::setlocale(LC_ALL, ExamplesLocale))
            throw std::runtime_error(std::string("the locale ") + ExamplesLocale + " is missing");
        keldora::ReadShortDateFormat();
        if (translated)
            keldora::BindTranslations(keldora::ProgramFolder());

        std::string unused;
        auto app = keldora::cli::MakeApp(unused);
        const CommandLine line = ReadCommandLine(*app);
        const std::vector<Example> examples = RunExamples();
        for (const Command& command : line.commands) {
            bool shown = false;
            for (const Example& example : examples)
                shown = shown || example.arguments.front() == command.name;
            if (!shown)
                std::cerr << "keldora-docs: note: the manual has no example of '" << command.name
                          << "'\n";
        }

        fs::create_directories(output);
        WriteFile(output / "keldora-cli.1", CliManual(line, version, examples, ExamplesLocale));
        WriteFile(output / "keldora.1", WindowManual(about, line, version));
        if (translated)
            return 0;
        WriteFile(output / "keldora-cli.bash", BashCompletion(line));
        WriteFile(output / "_keldora-cli", ZshCompletion(line));
        WriteFile(output / "keldora-cli.fish", FishCompletion(line));
        // The commands the app defines, one a line: what the completions' test expects every
        // shell to offer, so that a new command needs no edit of the test.
        std::string commands;
        for (const Command& command : line.commands)
            commands += command.name + '\n';
        WriteFile(output / "commands.txt", commands);
    } catch (const std::exception& failure) {
        std::cerr << "keldora-docs: " << failure.what() << "\n";
        return 1;
    }
    return 0;
}
