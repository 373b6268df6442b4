/*
 * Works out whose date a server-made calendar event marks, what kind of date it is and in which
 * year. One function folds an event's properties into a set of marks, the other peels the
 * decoration off the summary until the name is left. Both read years through the same strict
 * helper, so a bracketed number in a summary counts as a year under the same rule as a year
 * property.
 */
#include "BirthdayCalendars.h"

#include "Birthdays.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace keldora {

namespace {

// Any other value, an empty one included, counts as no.
bool IsYes(std::string_view value) {
    value = TrimmedBlanks(value);
    return EqualAsciiIgnoringCase(value, "YES") || value == "1" ||
           EqualAsciiIgnoringCase(value, "TRUE");
}

// The whole trimmed value must be a number from 1 to 9999: "1990" gives 1990, while "0", "-5",
// "1990a" and "19900" give nothing.
std::optional<int> YearIn(std::string_view value) {
    value = TrimmedBlanks(value);
    int year = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), year);
    if (error != std::errc() || end != value.data() + value.size() || value.empty() ||
        value.size() > 4 || year < 1)
        return std::nullopt;
    return year;
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view end) {
    return text.size() >= end.size() &&
           EqualAsciiIgnoringCase(text.substr(text.size() - end.size()), end);
}

} // namespace

BirthdayEventMarks ReadBirthdayEventMarks(const std::vector<ContentLine>& properties) {
    using Kind = BirthdayEventMarks::Kind;
    BirthdayEventMarks marks;
    // Properties apply in order, so a later one overrides an earlier one that sets the same mark.
    // An unknown field type, or a KDE flag that is not yes, leaves the kind as it was.
    for (const ContentLine& property : properties) {
        const std::string& name = property.name;
        const std::string_view value = TrimmedBlanks(property.value);
        if (name == "X-NEXTCLOUD-BC-FIELD-TYPE") {
            if (EqualAsciiIgnoringCase(value, "BDAY"))
                marks.kind = Kind::Birthday;
            else if (EqualAsciiIgnoringCase(value, "ANNIVERSARY"))
                marks.kind = Kind::Anniversary;
            else if (EqualAsciiIgnoringCase(value, "DEATHDATE"))
                marks.kind = Kind::Death;
        } else if (name == "X-NEXTCLOUD-BC-YEAR") {
            // A value that is no year clears a year set by an earlier property.
            marks.year = YearIn(value);
        } else if (name == "X-NEXTCLOUD-BC-UNKNOWN-YEAR") {
            marks.unknownYear = IsYes(value);
        } else if (name == "X-KDE-KABC-BIRTHDAY" && IsYes(value)) {
            marks.kind = Kind::Birthday;
        } else if (name == "X-KDE-KABC-ANNIVERSARY" && IsYes(value)) {
            marks.kind = Kind::Anniversary;
        } else if (name == "X-KDE-KABC-NAME-1" && !value.empty()) {
            marks.name = UnescapeText(value);
        }
    }
    // A year said to be unknown is not a year, whatever else stands beside it.
    if (marks.unknownYear)
        marks.year.reset();
    return marks;
}

std::string NameFromMarkedSummary(std::string_view summary) {
    std::string_view name = TrimmedBlanks(summary);
    // U+1F382 birthday cake, U+1F48D ring, U+26AD marriage symbol.
    static constexpr std::array<std::string_view, 3> Signs{"\xf0\x9f\x8e\x82", "\xf0\x9f\x92\x8d",
                                                           "\xe2\x9a\xad"};
    for (const std::string_view sign : Signs)
        if (name.starts_with(sign))
            name = TrimmedBlanks(name.substr(sign.size()));
    // "(1990)", "(*1990)", "(⚭1990)" at the end.
    if (name.ends_with(')')) {
        // Only a bracket that holds a year is dropped: "Anna Berg (1990)" loses it, "Anna Berg
        // (Oslo)" keeps it.
        if (const std::size_t open = name.rfind('('); open != std::string_view::npos) {
            std::string_view inside = name.substr(open + 1, name.size() - open - 2);
            if (inside.starts_with('*'))
                inside.remove_prefix(1);
            else if (inside.starts_with(Signs[2]))
                inside.remove_prefix(Signs[2].size());
            if (YearIn(inside))
                name = TrimmedBlanks(name.substr(0, open));
        }
    }
    if (name.size() > 1 && name.ends_with('*'))
        name = TrimmedBlanks(name.substr(0, name.size() - 1));
    // This must follow the removal of the year: "Anna Berg's Birthday (1990)" ends in the suffix
    // only once the bracket is gone. The size check keeps a summary that is nothing but the
    // suffix.
    for (const std::string_view suffix : {"'s Birthday", "\xe2\x80\x99s Birthday"})
        if (EndsWithIgnoringCase(name, suffix) && name.size() > suffix.size())
            name = TrimmedBlanks(name.substr(0, name.size() - suffix.size()));
    // A summary of a sign alone, such as a lone cake, would leave an empty name, so the trimmed
    // summary is returned instead.
    return name.empty() ? std::string(TrimmedBlanks(summary)) : std::string(name);
}

} // namespace keldora
