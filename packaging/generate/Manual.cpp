/*
 * Builds the two manual pages as roff text in one string each, section by section, starting with
 * the .TH line from Header. Text takes one of three ways in: names and options through Literal,
 * prose through RoffText or Paragraphs, and console sessions through Verbatim. Translated
 * sentences are appended as they are, because some hold roff escapes such as \fB, so a translation
 * must keep these and must not start a line with a dot. The language has to be chosen before
 * either page function is called, since _() is asked while the page is put together.
 */
#include "Manual.h"
#include "Translate.h"

#include <sstream>

namespace keldora::docs {

namespace {

// Hyphens in names and options must stay hyphens when man formats them (a plain '-' may
// become a dash), so that what the page shows can be typed or pasted.
std::string Literal(const std::string& text) {
    // --top becomes \-\-top, and a backslash becomes \e, which prints as one. A dot or apostrophe
    // at the start is not guarded here, so text that may begin an output line needs \& in front,
    // as Verbatim gives it.
    std::string out;
    for (const char c : text) {
        if (c == '-')
            out += "\\-";
        else if (c == '\\')
            out += "\\e";
        else
            out += c;
    }
    return out;
}

// Text that keeps its lines as they are (a table, a console session).
std::string Verbatim(const std::string& text) {
    // .nf stops roff from joining lines and .fi lets it start again. The \& prints nothing, but
    // keeps a line that begins with a dot from being read as a request. Whether or not the text
    // ends in a newline, the result is the same.
    std::string out = ".nf\n";
    std::istringstream lines(text);
    for (std::string lineText; std::getline(lines, lineText);)
        out += "\\&" + Literal(lineText) + "\n";
    return out + ".fi\n";
}

// The help's paragraphs, separated by blank lines; the help's own line breaks are not kept.
std::string Paragraphs(const std::string& text) {
    std::string out;
    std::istringstream lines(text);
    // True while a paragraph is being written. Only the first line after a gap gets .PP, so
    // several blank lines count as one and leading ones add nothing: "a", "b", a blank line and
    // "c" give two paragraphs. A line of spaces counts as blank.
    bool open = false;
    for (std::string lineText; std::getline(lines, lineText);) {
        if (lineText.find_first_not_of(' ') == std::string::npos) {
            open = false;
            continue;
        }
        if (!open)
            out += ".PP\n";
        open = true;
        out += RoffText(lineText) + "\n";
    }
    return out;
}

// A page's NAME line: "the biorhythm compatibility of ...", as whatis and apropos list it.
std::string NameLine(std::string description) {
    if (!description.empty() && description.back() == '.')
        description.pop_back();
    // Lowers the first letter unless the second is a capital too: "The list" becomes "the list",
    // but a word such as "JSON" stays. Only ASCII letters are changed, so a UTF-8 Russian
    // description keeps its capital. The size check makes reading the second character valid.
    if (description.size() > 1 && description[0] >= 'A' && description[0] <= 'Z' &&
        !(description[1] >= 'A' && description[1] <= 'Z'))
        description[0] = static_cast<char>(description[0] - 'A' + 'a');
    return description;
}

// Names are bold and the value's type is italic, each switched back with \fR. The option list uses
// the comma, while the synopsis passes "|" to give [-h|--help].
std::string OptionHeading(const Argument& option, const char* separator = ", ") {
    std::string heading;
    for (const std::string& name : option.names) {
        if (!heading.empty())
            heading += separator;
        heading += "\\fB" + Literal(name) + "\\fR";
    }
    if (option.TakesValue())
        heading += " \\fI" + Literal(option.typeName) + "\\fR";
    return heading;
}

std::string OptionEntry(const Argument& option) {
    // .TP takes the next line as the tag and what follows as its indented text, so the heading
    // must stay on one line and the description must start a new one.
    std::string entry = ".TP\n" + OptionHeading(option) + "\n" + RoffText(option.description);
    if (!option.choices.empty()) {
        entry += " (one of:";
        for (const std::string& choice : option.choices)
            entry += " " + Literal(choice);
        entry += ")";
    }
    return entry + "\n";
}

std::string Header(const std::string& name, const std::string& version) {
    std::string upper;
    // Only ASCII letters are raised, whatever the locale. The empty third field of .TH is the
    // date, so the page's text does not change with the day it is built.
    for (const char c : name)
        upper += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    return ".TH " + Literal(upper) + " 1 \"\" \"keldora " + version + "\" \"" +
           Literal(_("User Commands")) + "\"\n";
}

// A section's heading, in the language of the page.
std::string Section(const char* title) {
    return ".SH " + Literal(title) + "\n";
}

} // namespace

// Escapes prose. roff reads a dot or apostrophe as a request only at the start of a line, so just
// there \& goes in front: ".5" becomes "\&.5", while "1.5" stays. The text is assumed to start a
// line; where it does not, \& prints nothing. Hyphens are left alone, unlike in Literal, and each
// backslash is printed, so the text cannot carry font changes.
std::string RoffText(const std::string& text) {
    std::string out;
    bool lineStart = true;
    for (const char c : text) {
        if (lineStart && (c == '.' || c == '\''))
            out += "\\&";
        out += c == '\\' ? std::string("\\e") : std::string(1, c);
        lineStart = c == '\n';
    }
    return out;
}

std::string CliManual(const CommandLine& line, const std::string& version,
                      const std::vector<Example>& examples, const std::string& examplesLocale) {
    std::string page = Header(line.program, version);
    // Indexers such as mandb split this line at the \- into name and description, so that
    // separator must stay.
    page += Section(_("NAME")) + Literal(line.program) + " \\- " +
            RoffText(NameLine(line.description)) + "\n";

    page += Section(_("SYNOPSIS"));
    page += ".B " + Literal(line.program) + "\n.I " + Literal(_("COMMAND")) + "\n[\\fI" +
            Literal(_("OPTIONS")) + "\\fR] [\\fI" + Literal(_("ARGUMENTS")) + "\\fR]\n";
    // The .br starts a second form of the synopsis: the program with only its own options and no
    // command.
    page += ".br\n.B " + Literal(line.program) + "\n";
    for (const Argument& option : line.options)
        page += "[" + OptionHeading(option, "|") + "]\n";

    page += Section(_("DESCRIPTION")) + Paragraphs(line.description) + Paragraphs(line.commonHelp);
    page += ".PP\n";
    // Not passed through RoffText, which would print \fB and \fR as text instead of switching the
    // font.
    page += _("The window, \\fBkeldora\\fR(1), works on the same files with the same rules.");
    page += "\n";

    page += Section(_("OPTIONS"));
    for (const Argument& option : line.options)
        page += OptionEntry(option);

    page += Section(_("COMMANDS"));
    for (const Command& command : line.commands) {
        page += ".SS \"" + Literal(command.Usage(line.program)) + "\"\n";
        // The full stop is added here, so a command's description must come without one. Notes and
        // option descriptions are printed with their own punctuation.
        page += RoffText(command.description) + ".\n";
        page += Paragraphs(command.notes);
        for (const Argument& positional : command.positionals) {
            page += ".TP\n\\fI" + Literal(positional.typeName) + "\\fR" +
                    (positional.repeats ? "..." : "") + "\n" + RoffText(positional.description) +
                    "\n";
        }
        for (const Argument& option : command.options)
            page += OptionEntry(option);
    }

    if (!examples.empty()) {
        page += Section(_("EXAMPLES"));
        page += Fill(_("A session in a new folder, in the %s locale (its short date format is "
                       "mm/dd/yyyy):"),
                     {Literal(examplesLocale)}) +
                "\n";
        // The whole session is gathered before it is escaped. Each output must end with a newline,
        // or the next "$ " prompt would continue its last line. Arguments are joined with plain
        // spaces and no shell quoting, so an example's argument should not need any.
        std::string session;
        for (const Example& example : examples) {
            session += "$ " + line.program;
            for (const std::string& argument : example.arguments)
                session += " " + argument;
            session += "\n" + example.output;
        }
        page += ".PP\n" + Verbatim(session);
    }

    page += Section(_("FILES")) + ".TP\n.I name.txt\n" +
            _("The name list, in the current folder.") + "\n";
    page += ".TP\n.I date.txt\n";
    page += _("The date list, in the current folder: line k is the birth date of the person on "
              "line k of name.txt.");
    page += "\n" + Section(_("ENVIRONMENT")) + ".TP\n.B LC_MESSAGES\n" +
            _("The language of the messages, the help and the tables.") + "\n.TP\n.B LC_TIME\n" +
            _("The short date format dates are written and read in.") + "\n.TP\n.B LC_CTYPE\n" +
            _("The character set names are compared in without regard to case.") + "\n";
    page += Section(_("SEE ALSO")) + "\\fBkeldora\\fR(1)\n";
    return page;
}

// The command line is used here only for its program name, in SEE ALSO; the rest comes from the
// about text and the sentences below.
std::string WindowManual(const About& about, const CommandLine& line, const std::string& version) {
    std::string page = Header("keldora", version);
    // The summary and the paragraphs are the metadata's, translated with it.
    page += Section(_("NAME")) + "keldora \\- " + RoffText(_(about.summary.c_str())) + "\n";
    page += Section(_("SYNOPSIS")) + ".B keldora\n";
    page += Section(_("DESCRIPTION"));
    // Each paragraph is looked up for translation by its whole text, in the form ReadAbout joins
    // it, with one space between lines.
    for (const std::string& paragraph : about.paragraphs)
        page += ".PP\n" + RoffText(_(paragraph.c_str())) + "\n";
    page += ".PP\n";
    page += _("The program takes no arguments. It reads the lists once, when it starts, and "
              "rewrites both files whenever a person is added; closing the window writes nothing. "
              "Each file is written beside the old one and then renamed over it, so a full disk or "
              "a crash never loses the list.");
    page += "\n";
    // The window's captions are the ones its layout shows, in Russian as they always were.
    page += Section(_("COMMANDS"));
    page += _("The window has four rows of a name box and a date picker: the main person on top, "
              "then the three persons compared with it.");
    // \(lq and \(rq print curly quotes. The straight quote opened here is closed only after the
    // translated word, so that .B gets the whole caption as one argument and .TP one tag line.
    page += "\n.TP\n.B \"\\(lqРассчёт\\(rq ";
    page += _("(Calculate)");
    page += "\"\n";
    page += _("Fills the grid: one row for each compared person, the percentages of the physical "
              "(red), emotional (green) and intellectual (aqua) cycles.");
    page += "\n.TP\n.B \"\\(lqДобавить имя\\(rq ";
    page += _("(Add name)");
    page += "\"\n";
    page += _("Adds the top row's name and date to the list and rewrites both files.");
    page += "\n.TP\n.B ";
    page += _("A name box");
    page += "\n";
    // The name goes in through Fill, so its roff quotes stay out of the sentence that is
    // translated.
    page += Fill(_("Typing a listed name, or choosing it from the drop-down list, sets that row's "
                   "date. Changing a compared person's date by hand names that row %s."),
                 {"\\(lqAnonimus\\(rq"});
    page += "\n" + Section(_("DIAGNOSTICS"));
    page += Fill(_("A failure is shown in a message box captioned with the program's name, and "
                   "the program goes on. On the first start in a folder without the lists it "
                   "reports %s; the first Add name creates both files. The four rows are filled "
                   "from the first four persons of the list, so a shorter list reports a date it "
                   "cannot read at start."),
                 {"\\(lqCannot open file name.txt.\\(rq"});
    page += "\n" + Section(_("EXAMPLES"));
    page += _("The lists of the folder ~/friends, with their dates in the Russian short date "
              "format (16.05.2005):");
    page += "\n.PP\n" + Verbatim("$ cd ~/friends\n$ LC_ALL=ru_RU.UTF-8 keldora\n") + ".PP\n";
    page += _("Four persons added from the command line, then compared in the window:");
    // These commands are fixed text and are not run, unlike the examples of the other page, so a
    // change to the add command must be carried over here by hand. Four persons are added because
    // the window fills its four rows from the first four of the list.
    page += "\n.PP\n" +
            Verbatim("$ keldora-cli add Anna 1990-03-01\n$ keldora-cli add Boris 1990-03-13\n"
                     "$ keldora-cli add Vera 1990-03-15\n$ keldora-cli add Gleb 1990-03-18\n"
                     "$ keldora\n");
    page +=
        Section(_("FILES")) + ".TP\n.I name.txt\n" +
        _("The name list, in the folder the program is started in.") + "\n.TP\n.I date.txt\n" +
        _("The date list, in the same folder: line k is the birth date of the person on line k "
          "of name.txt.") +
        "\n.TP\n.I $XDG_DATA_HOME/keldora\n" +
        _("The folder of both lists when the program is started from the desktop menu "
          "(~/.local/share/keldora when XDG_DATA_HOME is not set), made on the first start; run "
          "keldora-cli there to reach the same lists.") +
        "\n";
    page += Section(_("ENVIRONMENT")) + ".TP\n.B LC_MESSAGES\n" +
            _("The language of the window's additions, the chart and the messages.") +
            "\n.TP\n.B LC_TIME\n" +
            _("The short date format the date pickers show and the date list is written and read "
              "in.") +
            "\n.TP\n.B LC_CTYPE\n" + _("The character set of the names.") +
            "\n.TP\n.B KELDORA_STARTED_FROM_MENU\n" +
            _("Set to 1 by the desktop entry: the lists are then those of the data folder, not of "
              "the folder the program is started in.") +
            "\n";
    page += Section(_("SEE ALSO")) + "\\fB" + Literal(line.program) + "\\fR(1), " +
            _("the same lists from the command line") + "\n";
    return page;
}

} // namespace keldora::docs
