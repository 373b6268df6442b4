/*
 * Puts together the help shown under the commands: a command's own notes, a blank line, then the
 * shared paragraphs. The shared texts are constants marked with N_ and go through _ each time a
 * footer is built, while the notes are used just as the caller passes them.
 */
#include "Help.h"

#include "Translate.h"

namespace keldora::cli {

namespace {

// The line breaks inside the raw string are part of the text, both as shown and as looked up for
// translation, so rewrapping it changes the key.
const char* const PersonHelp =
    N_(R"(A PERSON is a date or a listed name. An argument that reads as a date is a
date: first by the short date format of the locale (LC_TIME), then as
YYYY-MM-DD. Any other argument is the first name in name.txt equal to it
without regard to case, with that person's date from date.txt. Put -- before
arguments that begin with a hyphen.)");

const char* const ListsHelp =
    N_(R"(The lists are name.txt and date.txt in the current folder, one entry per line,
matched by line number.

Exit status: 0 on success, 1 when the command fails (the reason on standard
error), 2 when the command line is wrong.)");

} // namespace

std::string CommonHelpText() {
    std::string help = _(PersonHelp);
    help += "\n\n";
    help += _(ListsHelp);
    return help;
}

std::string CommandFooter(std::string_view notes) {
    std::string footer(notes);
    footer += "\n\n";
    footer += CommonHelpText();
    return footer;
}

std::string ListCommandFooter(std::string_view notes) {
    std::string footer(notes);
    footer += "\n\n";
    // The common help without what a PERSON is.
    footer += _(ListsHelp);
    return footer;
}

} // namespace keldora::cli
