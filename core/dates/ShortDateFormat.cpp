#include "ShortDateFormat.h"

#include "CaseCompare.h"

#include <langinfo.h>

#include <optional>
#include <vector>

namespace keldora {

namespace {

enum class Field { Day, Month, Year, MonthName, Weekday };

struct Segment {
    bool isField;
    std::string text; // pattern letters for a field, the literal bytes otherwise
    Field field = Field::Day;
};

struct FieldConversion {
    Field field;
    const char* letters;
};

// The pattern letters of one strftime conversion; nullopt for a conversion that writes no date
// part. noPadding is glibc's '-' flag.
std::optional<FieldConversion> FieldLetters(char conversion, bool noPadding) {
    switch (conversion) {
    case 'd':
        return FieldConversion{Field::Day, noPadding ? "d" : "dd"};
    case 'e':
        return FieldConversion{Field::Day, "d"};
    case 'm':
        return FieldConversion{Field::Month, noPadding ? "m" : "mm"};
    case 'y':
        return FieldConversion{Field::Year, "yy"};
    case 'Y':
        return FieldConversion{Field::Year, "yyyy"};
    case 'b':
    case 'h':
        return FieldConversion{Field::MonthName, "mmm"};
    case 'B':
        return FieldConversion{Field::MonthName, "mmmm"};
    case 'a':
        return FieldConversion{Field::Weekday, "ddd"};
    case 'A':
        return FieldConversion{Field::Weekday, "dddd"};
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

constexpr std::string_view ConversionFlags = "-_0^#";

// Where the conversion letter of a conversion that starts at pos stands (past its flags and its
// E or O); npos when no conversion starts there.
std::size_t ConversionAt(std::string_view format, std::size_t pos) {
    if (pos >= format.size() || format[pos] != '%')
        return std::string_view::npos;
    ++pos;
    while (pos + 1 < format.size() && ConversionFlags.find(format[pos]) != std::string_view::npos)
        ++pos;
    if (pos + 1 < format.size() && (format[pos] == 'E' || format[pos] == 'O'))
        ++pos;
    return pos < format.size() ? pos : std::string_view::npos;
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
        while (i + 1 < format.size() && ConversionFlags.find(format[i]) != std::string_view::npos) {
            noPadding = noPadding || format[i] == '-';
            ++i;
        }
        if ((format[i] == 'E' || format[i] == 'O') && i + 1 < format.size())
            ++i; // alternative era or digits: the same field in the Gregorian calendar
        char conversion = format[i];
        // The century followed by the year of the century is the year.
        if (conversion == 'C') {
            const std::size_t year = ConversionAt(format, i + 1);
            if (year != std::string_view::npos && format[year] == 'y') {
                conversion = 'Y';
                i = year;
            }
        }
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
        } else if (auto field = FieldLetters(conversion, noPadding)) {
            segments.push_back({true, field->letters, field->field});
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

// A mark that can stand between the numbers of a date text: printable ASCII, neither a digit, a
// letter nor a blank (blanks are skipped around the separator when a date text is read).
bool IsSeparatorMark(char c) {
    return c > ' ' && c < 0x7f && !(c >= '0' && c <= '9') && !(c >= 'a' && c <= 'z') &&
           !(c >= 'A' && c <= 'Z');
}

std::string_view StripBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Whether every date text the segments write reads back by the reading rules: day, month and year
// as numbers, each once, in the order the first of them gives (day-month-year, month-day-year or
// year-month-day); the separator alone between them, with blanks around it at most; blanks before,
// and blanks and one separator after.
bool ReadsBack(const std::vector<Segment>& segments, char separator) {
    std::string order;
    std::size_t literalsBetween = 0;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const Segment& segment = segments[i];
        if (segment.isField) {
            if (segment.field == Field::MonthName || segment.field == Field::Weekday)
                return false;
            order += segment.field == Field::Day ? 'd' : segment.field == Field::Month ? 'm' : 'y';
            continue;
        }
        const std::string_view text = StripBlanks(segment.text);
        if (order.empty()) {
            if (!text.empty())
                return false;
        } else if (i + 1 < segments.size()) {
            if (text.size() != 1 || text[0] != separator)
                return false;
            ++literalsBetween;
        } else if (!text.empty() && !(text.size() == 1 && text[0] == separator)) {
            return false;
        }
    }
    return (order == "dmy" || order == "mdy" || order == "ymd") && literalsBetween == 2;
}

// A pattern of numbers alone for a format whose own texts would not read back: its day, month and
// year in the order its first date field gives, month names as month numbers, weekdays and every
// other text left out, a missing field added with leading zeros.
std::string NumericPattern(const std::vector<Segment>& segments,
                           const std::vector<std::size_t>& dateFields) {
    std::string day = "dd", month = "mm", year = "yyyy";
    bool haveDay = false, haveMonth = false, haveYear = false;
    for (const std::size_t i : dateFields) {
        const Segment& segment = segments[i];
        if (segment.field == Field::Day && !haveDay)
            day = segment.text, haveDay = true;
        else if (segment.field == Field::Month && !haveMonth)
            month = segment.text, haveMonth = true;
        else if (segment.field == Field::MonthName && !haveMonth)
            haveMonth = true;
        else if (segment.field == Field::Year && !haveYear)
            year = segment.text, haveYear = true;
    }
    switch (segments[dateFields.front()].field) {
    case Field::Day:
        return day + '/' + month + '/' + year;
    case Field::Year:
        return year + '/' + month + '/' + day;
    default:
        return month + '/' + day + '/' + year;
    }
}

ShortDateFormat& ProcessFormat() {
    static ShortDateFormat format;
    return format;
}

} // namespace

ShortDateFormat ShortDateFormatFromPosix(std::string_view posixDateFormat) {
    ShortDateFormat result;
    const auto segments = SplitPosixFormat(posixDateFormat);

    std::vector<std::size_t> dateFields; // day, month and year fields; weekdays name no date
    for (std::size_t i = 0; i < segments.size(); ++i)
        if (segments[i].isField && segments[i].field != Field::Weekday)
            dateFields.push_back(i);

    // The separator is the one mark between the first two fields, blanks around it aside.
    char separator = '/';
    if (dateFields.size() >= 2 && dateFields[1] == dateFields[0] + 2) {
        const std::string_view between = StripBlanks(segments[dateFields[0] + 1].text);
        if (between.size() == 1 && IsSeparatorMark(between[0]))
            separator = between[0];
    }
    result.separator = separator;
    if (dateFields.empty())
        return result;

    std::string pattern;
    for (const auto& segment : segments)
        pattern += segment.isField ? segment.text : QuotedLiteral(segment.text, separator);
    // The locale's own pattern counts as unreadable when over-long, whatever would replace it.
    if (pattern.size() > MaxPatternLength)
        return result;
    result.pattern =
        ReadsBack(segments, separator) ? std::move(pattern) : NumericPattern(segments, dateFields);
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
    static constexpr nl_item shortMonths[] = {ABMON_1, ABMON_2,  ABMON_3,  ABMON_4,
                                              ABMON_5, ABMON_6,  ABMON_7,  ABMON_8,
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

const ShortDateFormat& CurrentShortDateFormat() {
    return ProcessFormat();
}

void SetShortDateFormat(ShortDateFormat format) {
    ProcessFormat() = std::move(format);
}

} // namespace keldora
