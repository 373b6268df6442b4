#include "ShortDateFormat.h"

#include "CaseCompare.h"

#include <langinfo.h>

#include <optional>
#include <vector>

namespace keldora {

namespace {

struct Segment {
    bool isField;
    std::string text; // pattern letters for a field, the literal bytes otherwise
};

// The pattern letters of one strftime conversion; nullopt for a conversion that writes no date
// part. noPadding is glibc's '-' flag.
std::optional<std::string> FieldLetters(char conversion, bool noPadding) {
    switch (conversion) {
    case 'd':
        return noPadding ? "d" : "dd";
    case 'e':
        return "d";
    case 'm':
        return noPadding ? "m" : "mm";
    case 'y':
        return "yy";
    case 'Y':
        return "yyyy";
    case 'b':
    case 'h':
        return "mmm";
    case 'B':
        return "mmmm";
    case 'a':
        return "ddd";
    case 'A':
        return "dddd";
    default:
        return std::nullopt;
    }
}

void AppendLiteral(std::vector<Segment>& segments, std::string_view text) {
    if (text.empty())
        return;
    if (!segments.empty() && !segments.back().isField)
        segments.back().text += text;
    else
        segments.push_back({false, std::string(text)});
}

std::vector<Segment> SplitPosixFormat(std::string_view format) {
    std::vector<Segment> segments;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 == format.size()) {
            AppendLiteral(segments, format.substr(i, 1));
            continue;
        }
        ++i;
        bool noPadding = false;
        while (i + 1 < format.size() && std::string_view("-_0^#").find(format[i]) != std::string_view::npos) {
            noPadding = noPadding || format[i] == '-';
            ++i;
        }
        if ((format[i] == 'E' || format[i] == 'O') && i + 1 < format.size())
            ++i; // alternative era or digits: the same field in the Gregorian calendar
        const char conversion = format[i];
        if (conversion == 'D' || conversion == 'F') {
            const auto expanded = SplitPosixFormat(conversion == 'D' ? "%m/%d/%y" : "%Y-%m-%d");
            for (const auto& segment : expanded) {
                if (segment.isField)
                    segments.push_back(segment);
                else
                    AppendLiteral(segments, segment.text);
            }
        } else if (conversion == '%') {
            AppendLiteral(segments, "%");
        } else if (conversion == 'n') {
            AppendLiteral(segments, "\n");
        } else if (conversion == 't') {
            AppendLiteral(segments, "\t");
        } else if (auto letters = FieldLetters(conversion, noPadding)) {
            segments.push_back({true, *letters});
        }
        // Any other conversion (time of day, century, week number) has no place in a date text.
    }
    return segments;
}

// Literal text for the pattern: the separator becomes '/', everything else is quoted so that no
// letter of it is read as a pattern letter.
std::string QuotedLiteral(std::string_view text, char separator) {
    std::string out;
    std::string run;
    auto flush = [&] {
        if (run.empty())
            return;
        const char quote = run.find('\'') == std::string::npos ? '\'' : '"';
        if (quote == '"' && run.find('"') != std::string::npos) {
            for (const char c : run) { // both quotes inside: quote each byte on its own
                const char q = c == '\'' ? '"' : '\'';
                out += q;
                out += c;
                out += q;
            }
        } else {
            out += quote;
            out += run;
            out += quote;
        }
        run.clear();
    };
    for (const char c : text) {
        if (c == separator) {
            flush();
            out += '/';
        } else {
            run += c;
        }
    }
    flush();
    return out;
}

ShortDateFormat& ProcessFormat() {
    static ShortDateFormat format;
    return format;
}

} // namespace

ShortDateFormat ShortDateFormatFromPosix(std::string_view posixDateFormat) {
    ShortDateFormat result;
    const auto segments = SplitPosixFormat(posixDateFormat);

    // The separator is the text between the first two fields, when that is a single byte.
    char separator = '/';
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (!segments[i].isField)
            continue;
        if (i + 2 < segments.size() && !segments[i + 1].isField && segments[i + 2].isField &&
            segments[i + 1].text.size() == 1)
            separator = segments[i + 1].text[0];
        break;
    }

    std::string pattern;
    bool hasField = false;
    for (const auto& segment : segments) {
        hasField = hasField || segment.isField;
        pattern += segment.isField ? segment.text : QuotedLiteral(segment.text, separator);
    }
    // Pattern and separator are each replaced by their default when unreadable.
    result.separator = separator;
    if (hasField && pattern.size() <= MaxPatternLength)
        result.pattern = std::move(pattern);
    return result;
}

ShortDateFormat ShortDateFormatFromLocale() {
    ShortDateFormat result = ShortDateFormatFromPosix(nl_langinfo(D_FMT));
    auto take = [](std::string& name, nl_item item) {
        const char* text = nl_langinfo(item);
        if (text != nullptr && *text != '\0')
            name = text;
    };
    static constexpr nl_item longMonths[] = {MON_1, MON_2, MON_3, MON_4,  MON_5,  MON_6,
                                             MON_7, MON_8, MON_9, MON_10, MON_11, MON_12};
    static constexpr nl_item shortMonths[] = {ABMON_1, ABMON_2, ABMON_3,  ABMON_4,
                                              ABMON_5, ABMON_6, ABMON_7,  ABMON_8,
                                              ABMON_9, ABMON_10, ABMON_11, ABMON_12};
    static constexpr nl_item longDays[] = {DAY_1, DAY_2, DAY_3, DAY_4, DAY_5, DAY_6, DAY_7};
    static constexpr nl_item shortDays[] = {ABDAY_1, ABDAY_2, ABDAY_3, ABDAY_4,
                                            ABDAY_5, ABDAY_6, ABDAY_7};
    for (std::size_t i = 0; i < 12; ++i) {
        take(result.longMonthNames[i], longMonths[i]);
        take(result.shortMonthNames[i], shortMonths[i]);
    }
    for (std::size_t i = 0; i < 7; ++i) {
        take(result.longDayNames[i], longDays[i]);
        take(result.shortDayNames[i], shortDays[i]);
    }
    return result;
}

void ReadShortDateFormat() {
    SetShortDateFormat(ShortDateFormatFromLocale());
    ResetCaseRules();
}

const ShortDateFormat& CurrentShortDateFormat() { return ProcessFormat(); }

void SetShortDateFormat(ShortDateFormat format) { ProcessFormat() = std::move(format); }

} // namespace keldora
