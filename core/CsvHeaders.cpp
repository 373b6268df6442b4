/*
 * Tells which column of a CSV header holds a wanted field, by titles in several languages.
 * HeaderKey decodes the title, lowers each character, drops blanks and punctuation and encodes the
 * rest again as UTF-8; FindCsvField then looks for an exact match in the key table that KeysOf
 * picks. The case rules are built in, so the locale plays no part, and no state is kept between
 * calls.
 */
#include "CsvHeaders.h"

#include <span>

namespace keldora {

namespace {

// One code point from UTF-8 text at i, or the byte itself where the text is not UTF-8.
char32_t NextCodePoint(std::string_view text, std::size_t& i) {
    // Without the cast, bytes from 0x80 up could be negative where char is signed, and the shifts
    // and comparisons below would fail. The text must have a byte at i.
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    const std::size_t length = lead < 0x80           ? 1
                               : (lead >> 5) == 0x6  ? 2
                               : (lead >> 4) == 0xE  ? 3
                               : (lead >> 3) == 0x1E ? 4
                                                     : 0; // a continuation byte, or no lead
    // Makes sure the sequence fits before its later bytes are read, so a title cut off inside a
    // character is not read past its end.
    bool whole = length > 0 && i + length <= text.size();
    // Keeps the lead byte's payload: 5 bits for two bytes, 4 for three, 3 for four. For C3 A9 that
    // is 3, and the loop makes (3 << 6) | 0x29 = 0xE9, é.
    char32_t point = char32_t{lead} & (length > 1 ? 0x7Fu >> length : 0x7Fu);
    for (std::size_t k = 1; whole && k < length; ++k) {
        whole = (byte(i + k) & 0xC0) == 0x80;
        point = (point << 6) | (byte(i + k) & 0x3Fu);
    }
    // Moves on by one byte alone, so the next is tried as a lead itself and the caller's loop
    // still ends. A Latin-1 "prénom" is thus matched too: its byte E9, followed by "n", is no
    // UTF-8 and is returned as 0xE9, which is é.
    if (!whole) {
        ++i;
        return lead;
    }
    i += length;
    return point;
}

// The reverse of NextCodePoint, in the shortest form for the value, so that keys can be compared
// with the tables byte by byte: 0xE9 gives C3 A9 again.
void AppendUtf8(std::string& out, char32_t point) {
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (point >> 18));
        out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
}

// Covers ASCII, Latin-1 and basic Cyrillic, enough for the tables: É 0xC9 becomes 0xE9, Ё 0x401
// becomes 0x451. Other letters come back as they are, so a key in another script would match in
// one case alone.
char32_t Lower(char32_t c) {
    if (c >= U'A' && c <= U'Z')
        return c + 0x20;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) // Latin-1 capitals, not the multiplication sign
        return c + 0x20;
    if (c >= 0x410 && c <= 0x42F) // А to Я
        return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) // Ѐ to Џ, Ё among them
        return c + 0x50;
    return c;
}

// Letters and digits: ASCII ones, and beyond ASCII everything but the blanks, signs and
// punctuation of Latin-1 and of the general punctuation block, and the byte-order mark.
bool IsKept(char32_t c) {
    // Counts on Lower having run before: an ASCII capital would be dropped here.
    if (c < 0x80)
        return (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9');
    // Drops the no-break space and the CJK punctuation block as well. Combining accents are kept,
    // so "e" with a separate accent does not match the tables' single é.
    return !(c <= 0xBF || c == 0xD7 || c == 0xF7 || (c >= 0x2000 && c <= 0x206F) ||
             (c >= 0x3000 && c <= 0x303F) || c == 0xFEFF);
}

using Keys = std::span<const std::string_view>;

// Keys as HeaderKey makes them, in UTF-8.
constexpr std::string_view FullNameKeys[] = {
    "name", "fullname", "displayname", "fn", "formattedname", "person", "contact", "contactname",
    // de, fr, es, ru
    "vollständigername", "anzeigename", "nomcomplet", "nomàafficher", "nomaffiché",
    "nombrecompleto", "nombreparamostrar", "полноеимя", "фио", "отображаемоеимя", "имяфамилия"};
// In each table an earlier key wins over a later one, and a key must be the whole title: "nom"
// among the last names does not catch "nombre" here.
constexpr std::string_view FirstNameKeys[] = {"firstname", "givenname", "given",  "forename",
                                              "vorname",   "prénom",    "nombre", "имя"};
constexpr std::string_view MiddleNameKeys[] = {
    "middlename",     "additionalname", "weiterevornamen", "zweitervorname",
    "deuxièmeprénom", "autreprénom",    "segundonombre",   "отчество"};
constexpr std::string_view LastNameKeys[] = {"lastname",  "familyname",   "surname",      "family",
                                             "nachname",  "familienname", "nomdefamille", "nom",
                                             "apellidos", "apellido",     "фамилия"};
// "date" stands last, so a general date column is taken just when no title speaks of birth.
constexpr std::string_view BirthdayKeys[] = {"birthday",
                                             "birthdate",
                                             "dateofbirth",
                                             "dob",
                                             "bday",
                                             "born",
                                             "geburtstag",
                                             "geburtsdatum",
                                             "datedenaissance",
                                             "anniversaire",
                                             "fechadenacimiento",
                                             "cumpleaños",
                                             "деньрождения",
                                             "датарождения",
                                             "date"};
constexpr std::string_view BirthYearKeys[] = {"birthyear",        "yearofbirth",     "geburtsjahr",
                                              "annéedenaissance", "añodenacimiento", "годрождения"};
constexpr std::string_view BirthMonthKeys[] = {"birthmonth",      "monthofbirth",
                                               "geburtsmonat",    "moisdenaissance",
                                               "mesdenacimiento", "месяцрождения"};
// Shares "birthday", "geburtstag" and "деньрождения" with BirthdayKeys; FindCsvField decides when
// they may mean the day of the month.
constexpr std::string_view BirthDayKeys[] = {"birthday",        "dayofbirth",      "geburtstag",
                                             "jourdenaissance", "díadenacimiento", "деньрождения"};

// The spans point at constant tables, so they stay valid after the return.
Keys KeysOf(CsvField field) {
    switch (field) {
    case CsvField::FullName:
        return FullNameKeys;
    case CsvField::FirstName:
        return FirstNameKeys;
    case CsvField::MiddleName:
        return MiddleNameKeys;
    case CsvField::LastName:
        return LastNameKeys;
    case CsvField::Birthday:
        return BirthdayKeys;
    case CsvField::BirthYear:
        return BirthYearKeys;
    case CsvField::BirthMonth:
        return BirthMonthKeys;
    case CsvField::BirthDay:
        return BirthDayKeys;
    }
    // Reached by a value outside the enumerators; the empty list matches no column.
    return {};
}

// Goes by key first and column second: for "Date,Birthday" the birthday keys give column 1. Of two
// columns with the same title the left one is taken.
std::optional<std::size_t> FindKeys(const std::vector<std::string>& header, Keys keys) {
    for (const std::string_view key : keys)
        for (std::size_t i = 0; i < header.size(); ++i)
            if (HeaderKey(header[i]) == key)
                return i;
    return std::nullopt;
}

} // namespace

// NextCodePoint moves i on. "Geburts-Datum" becomes "geburtsdatum"; a title of punctuation alone
// becomes empty and matches no key, as the tables hold no empty one.
std::string HeaderKey(std::string_view header) {
    std::string key;
    for (std::size_t i = 0; i < header.size();) {
        const char32_t c = Lower(NextCodePoint(header, i));
        if (IsKept(c))
            AppendUtf8(key, c);
    }
    return key;
}

// A "Birthday" column is read as the day of the month just when year and month columns stand
// beside it. CsvField::Birthday has no such condition, so with those three columns both fields
// give the same index.
std::optional<std::size_t> FindCsvField(const std::vector<std::string>& header, CsvField field) {
    if (field == CsvField::BirthDay && (!FindKeys(header, KeysOf(CsvField::BirthYear)) ||
                                        !FindKeys(header, KeysOf(CsvField::BirthMonth))))
        return std::nullopt;
    return FindKeys(header, KeysOf(field));
}

} // namespace keldora
