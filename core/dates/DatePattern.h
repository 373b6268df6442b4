// The short date pattern read token by token, the one reading that writing a date text and
// showing a date in a picker both follow.
#pragma once

#include <cstddef>
#include <string_view>

namespace keldora {

enum class PatternPart {
    Day,       // d dd: the day; ddd dddd and longer: the weekday's name
    Month,     // m mm: the month; mmm mmmm and longer: the month's name
    Year,      // y yy: two digits; yyy and longer: four
    Separator, // '/': the date separator, once for each slash
    Dropped,   // era, time of day and the like: a date text holds none of them
    Literal,   // quoted text, or any other character, written as it stands
};

struct PatternToken {
    PatternPart part;
    std::size_t length;    // how many times the letter repeats (Day, Month, Year, Separator)
    std::string_view text; // what a Literal writes
};

// Calls visit with each token from left to right. A token is a run of one repeated character
// (the very same character: d followed by D is two tokens), letters recognised in either case;
// text between two single or two double quotes is one Literal, and a quote never closed quotes
// the rest of the pattern.
template <class Visit> void WalkDatePattern(std::string_view pattern, Visit&& visit) {
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        if (c == '\'' || c == '"') {
            const std::size_t close = pattern.find(c, i + 1);
            const std::size_t end = close == std::string_view::npos ? pattern.size() : close;
            visit(PatternToken{PatternPart::Literal, 0, pattern.substr(i + 1, end - i - 1)});
            i = close == std::string_view::npos ? pattern.size() : close + 1;
            continue;
        }
        std::size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c)
            ++run;
        PatternPart part = PatternPart::Literal;
        switch ((c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c) {
        case 'd':
            part = PatternPart::Day;
            break;
        case 'm':
            part = PatternPart::Month;
            break;
        case 'y':
            part = PatternPart::Year;
            break;
        case '/':
            part = PatternPart::Separator;
            break;
        case 'a':
        case 'c':
        case 'e':
        case 'g':
        case 'h':
        case 'n':
        case 's':
        case 't':
        case 'z':
            part = PatternPart::Dropped;
            break;
        default:
            break;
        }
        visit(PatternToken{part, run, pattern.substr(i, run)});
        i += run;
    }
}

} // namespace keldora
