/*
 * Finds the column of a wanted field by comparing headers in a reduced form with fixed lists of
 * keys. FindCsvField picks the field's list through KeysOf, and FindKeys runs headers through
 * HeaderKey until one equals a key. HeaderKey decodes a code point, lowers it and then filters it;
 * the order matters, because IsKept rejects ASCII capitals. Nothing is stored between calls, so
 * headers are reduced anew for each comparison.
 */
#include "CsvHeaders.h"

#include "Utf8.h"

#include <span>

namespace keldora {

namespace {

// One code point from UTF-8 text at i, or the byte itself where the text is not UTF-8.
char32_t NextCodePoint(std::string_view text, std::size_t& i) {
    // i must be below text.size(). Both paths below move it forward, which is what ends
    // HeaderKey's loop.
    const Utf8Char character = DecodeUtf8(text.substr(i));
    // A lone byte is then treated as the code point of the same number: 0xE9 in a Latin-1 header
    // counts as é, so such a "Prénom" still gives the key "prénom".
    if (character.length == 0)
        return static_cast<unsigned char>(text[i++]);
    i += character.length;
    return character.code;
}

char32_t Lower(char32_t c) {
    if (c >= U'A' && c <= U'Z')
        return c + 0x20;
    // The range stops at 0xDE because ß (0xDF) is already lower case and would turn into ÿ (0xFF).
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) // Latin-1 capitals, not the multiplication sign
        return c + 0x20;
    if (c >= 0x410 && c <= 0x42F) // А to Я
        return c + 0x20;
    // This row lies 0x50 below its small letters, not 0x20: Ё is 0x401 and ё is 0x451.
    if (c >= 0x400 && c <= 0x40F) // Ѐ to Џ, Ё among them
        return c + 0x50;
    return c;
}

// Letters and digits: ASCII ones, and beyond ASCII everything but the blanks, signs and
// punctuation of Latin-1 and of the general punctuation block, and the byte-order mark.
bool IsKept(char32_t c) {
    // Capitals fail this test, so c must have been through Lower first.
    if (c < 0x80)
        return (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9');
    // The no-break space (0xA0) falls under the first bound; 0x3000 to 0x303F drops the
    // ideographic space and CJK punctuation.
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
constexpr std::string_view FirstNameKeys[] = {"firstname", "givenname", "given",  "forename",
                                              "vorname",   "prénom",    "nombre", "имя"};
constexpr std::string_view MiddleNameKeys[] = {
    "middlename",     "additionalname", "weiterevornamen", "zweitervorname",
    "deuxièmeprénom", "autreprénom",    "segundonombre",   "отчество"};
constexpr std::string_view LastNameKeys[] = {"lastname",  "familyname",   "surname",      "family",
                                             "nachname",  "familienname", "nomdefamille", "nom",
                                             "apellidos", "apellido",     "фамилия"};
// "date" stands last since it is the least specific: with the columns "Date" and "Birthday", the
// second is taken.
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
// Three of these keys are also in BirthdayKeys, so FindCsvField needs its extra test for this
// field.
constexpr std::string_view BirthDayKeys[] = {"birthday",        "dayofbirth",      "geburtstag",
                                             "jourdenaissance", "díadenacimiento", "деньрождения"};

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
    // A value outside the enumeration gets an empty list, in which FindKeys finds nothing.
    return {};
}

// The index returned counts from 0, so a result must be tested for presence, not for being
// nonzero.
std::optional<std::size_t> FindKeys(const std::vector<std::string>& header, Keys keys) {
    // Keys are the outer loop so that their order outranks the columns': for "Contact", "Name" the
    // result is 1, as "name" precedes "contact". Among columns with equal keys the leftmost wins.
    for (const std::string_view key : keys)
        for (std::size_t i = 0; i < header.size(); ++i)
            if (HeaderKey(header[i]) == key)
                return i;
    return std::nullopt;
}

} // namespace

// A header of blanks and punctuation alone gives an empty key, which matches no list.
std::string HeaderKey(std::string_view header) {
    std::string key;
    for (std::size_t i = 0; i < header.size();) {
        const char32_t c = Lower(NextCodePoint(header, i));
        if (IsKept(c))
            AppendUtf8(key, c);
    }
    return key;
}

std::optional<std::size_t> FindCsvField(const std::vector<std::string>& header, CsvField field) {
    // Asking for Birthday has no such test: with "Birth Year", "Birth Month", "Birth Day", both
    // Birthday and BirthDay give column 2.
    if (field == CsvField::BirthDay && (!FindKeys(header, KeysOf(CsvField::BirthYear)) ||
                                        !FindKeys(header, KeysOf(CsvField::BirthMonth))))
        return std::nullopt;
    return FindKeys(header, KeysOf(field));
}

} // namespace keldora
