#include "Help.h"

namespace keldora::cli {

const std::string_view CommonHelp =
    R"(A PERSON is a date or a listed name. An argument that reads as a date is a
date: first by the short date format of the locale (LC_TIME), then as
YYYY-MM-DD. Any other argument is the first name in name.txt equal to it
without regard to case, with that person's date from date.txt. Put -- before
arguments that begin with a hyphen.

The lists are name.txt and date.txt in the current folder, one entry per line,
matched by line number.

Exit status: 0 on success, 1 when the command fails (the reason on standard
error), 2 when the command line is wrong.)";

std::string CommandFooter(std::string_view notes) {
    std::string footer(notes);
    footer += "\n\n";
    footer += CommonHelp;
    return footer;
}

std::string ListCommandFooter(std::string_view notes) {
    std::string footer(notes);
    footer += "\n\n";
    // CommonHelp without what a PERSON is.
    footer += CommonHelp.substr(CommonHelp.find("The lists are"));
    return footer;
}

} // namespace keldora::cli
