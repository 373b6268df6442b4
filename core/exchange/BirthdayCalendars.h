// What the birthday calendars of groupware servers (the calendars a contacts server makes from
// its address book) say of an event beyond SUMMARY and DTSTART: whose date it is, which kind of
// date, and the birth year where DTSTART holds a stand-in year.
#pragma once

#include "ContentLines.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keldora {

struct BirthdayEventMarks {
    enum class Kind { Unmarked, Birthday, Anniversary, Death };
    Kind kind = Kind::Unmarked;
    std::optional<std::string> name; // the contact's name, unescaped, where a property holds it
    std::optional<int> year;         // the real birth year, when DTSTART's year stands in for it
    bool unknownYear = false;        // the contact's date has no year
};

// The marks among an event's own properties:
// - X-NEXTCLOUD-BC-FIELD-TYPE (BDAY, ANNIVERSARY, DEATHDATE), X-NEXTCLOUD-BC-YEAR and
//   X-NEXTCLOUD-BC-UNKNOWN-YEAR (1 for a date without a year), whose events start in 1970 or 1972;
// - X-KDE-KABC-BIRTHDAY or X-KDE-KABC-ANNIVERSARY set to YES, and X-KDE-KABC-NAME-1 the name.
// Other properties are not looked at.
BirthdayEventMarks ReadBirthdayEventMarks(const std::vector<ContentLine>& properties);

// The name in the SUMMARY of a marked event, without what the server puts around it: a leading
// cake, ring or marriage sign, a trailing year "(1990)", "(*1990)", "(⚭1990)" or star, and
// "'s Birthday". "🎂 Anna Berg (1990)" is "Anna Berg"; a summary without them stays as it is.
std::string NameFromMarkedSummary(std::string_view summary);

} // namespace keldora
