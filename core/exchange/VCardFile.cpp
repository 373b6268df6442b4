#include "VCardFile.h"

#include "ByteScan.h"
#include "Charset.h"
#include "ContentLines.h"
#include "Translate.h"

#include <cstring>
#include <optional>

namespace keldora {

using namespace std::string_view_literals;

namespace {

// A charset name from a file is handed to iconv only when it looks like one.
bool IsPlainCharsetName(std::string_view name) {
    if (name.empty() || name.size() > 40)
        return false;
    for (const char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '_' || c == '.' || c == ':'))
            return false;
    return true;
}

// The value's bytes as UTF-8 text: quoted-printable undone, a CHARSET of vCard 2.1 converted.
// Nothing when the charset is unknown or the bytes do not decode in it.
std::optional<std::string> DecodedValue(const ContentLine& line, std::string_view value,
                                        std::string& reason) {
    std::string bytes(value);
    if (const auto encoding = line.Parameter("ENCODING");
        encoding && EqualAsciiIgnoringCase(*encoding, "QUOTED-PRINTABLE"))
        bytes = DecodeQuotedPrintable(bytes);
    const auto charset = line.Parameter("CHARSET");
    if (!charset || EqualAsciiIgnoringCase(*charset, "UTF-8"))
        return bytes;
    if (!IsPlainCharsetName(*charset)) {
        reason = _("the character set of the name is not known");
        return std::nullopt;
    }
    try {
        return ConvertCharset(bytes, std::string(*charset), "UTF-8");
    } catch (const ECharsetError& error) {
        reason = Fill(_("the name does not read: %s"), {error.what()});
        return std::nullopt;
    }
}

struct Card {
    std::size_t line = 0;
    std::optional<ContentLine> fullName; // FN
    std::optional<ContentLine> name;     // N
    std::optional<ContentLine> birthday; // BDAY
};

void Finish(const Card& card, BirthdayRecords& records) {
    std::string reason;
    std::optional<std::string> name;
    if (card.fullName) {
        if (const auto raw = DecodedValue(*card.fullName, card.fullName->value, reason))
            name = UnescapeText(*raw);
    } else if (card.name) {
        // Family;Given;Additional;Prefixes;Suffixes, shown as "Given Additional Family".
        if (const auto raw = DecodedValue(*card.name, card.name->value, reason)) {
            const std::vector<std::string> parts = SplitStructured(*raw);
            std::string joined;
            for (const std::size_t i : {std::size_t{1}, std::size_t{2}, std::size_t{0}}) {
                if (i >= parts.size() || parts[i].empty())
                    continue;
                if (!joined.empty())
                    joined += ' ';
                joined += parts[i];
            }
            name = joined;
        }
    }
    if (!reason.empty()) {
        records.skipped.push_back({card.line, reason});
        return;
    }
    if (const auto problem = NameProblem(name.value_or(""))) {
        records.skipped.push_back(
            {card.line, *problem == _("no name") ? _("the card has no name (FN)") : *problem});
        return;
    }
    if (!card.birthday) {
        records.skipped.push_back({card.line, Fill(_("'%s' has no birthday (BDAY)"), {*name})});
        return;
    }
    const ContentLine& bday = *card.birthday;
    const std::string text = UnescapeText(bday.value);
    if (const auto type = bday.Parameter("VALUE"); type && EqualAsciiIgnoringCase(*type, "text")) {
        records.skipped.push_back(
            {card.line, Fill(_("the birthday of '%s' is no date: '%s'"), {*name, text})});
        return;
    }
    const IsoBirthday read = ReadIsoBirthday(text);
    if (!read.date) {
        records.skipped.push_back(
            {card.line, read.reason.empty()
                            ? Fill(_("the birthday of '%s' is no date: '%s'"), {*name, text})
                            : "'" + *name + "': " + read.reason});
        return;
    }
    // Apple's address book writes a birthday without a year as that year with a mark.
    if (const auto omitted = bday.Parameter("X-APPLE-OMIT-YEAR");
        omitted && *omitted == IsoDate(*read.date).substr(0, 4)) {
        records.skipped.push_back(
            {card.line,
             Fill(_("'%s': a birthday without a year ('%s') cannot be listed"), {*name, text})});
        return;
    }
    records.found.push_back({card.line, Birthday{*name, *read.date}});
}

} // namespace

BirthdayRecords ReadVCards(std::string_view text) {
    BirthdayRecords records;
    std::optional<Card> card;
    int depth = 0; // vCard 2.1 may nest a card (AGENT) in another: only the outer one counts
    for (ContentLine& line : ReadContentLines(WithoutByteOrderMark(text))) {
        if (line.name == "BEGIN" && EqualAsciiIgnoringCase(line.value, "VCARD")) {
            if (depth++ == 0)
                card = Card{line.line, {}, {}, {}};
            continue;
        }
        if (line.name == "END" && EqualAsciiIgnoringCase(line.value, "VCARD")) {
            if (depth > 0 && --depth == 0) {
                Finish(*card, records);
                card.reset();
            }
            continue;
        }
        if (depth != 1)
            continue;
        if (line.name == "FN" && !card->fullName)
            card->fullName = std::move(line);
        else if (line.name == "N" && !card->name)
            card->name = std::move(line);
        else if (line.name == "BDAY" && !card->birthday)
            card->birthday = std::move(line);
    }
    if (card)
        records.skipped.push_back({card->line, _("the card is not closed (END:VCARD)")});
    return records;
}

void AppendVCard(std::string& out, std::string_view name,
                 const std::optional<std::chrono::year_month_day>& date) {
    constexpr std::string_view Begin = "BEGIN:VCARD\r\nVERSION:3.0\r\n";
    constexpr std::string_view End = "END:VCARD\r\n";
    // Nearly every name needs no escape and no fold: the card is written as it stands.
    if (name.size() + std::string_view("N:;;;;").size() <= MaxLineBytes &&
        !HoldsAny<false, '\\', ',', ';', '\r', '\n'>(name)) {
        // The card is written in place at once: a call to append each piece was a third of
        // the export's time.
        constexpr std::string_view FullName = "FN:";
        constexpr std::string_view Name = "\r\nN:;";
        constexpr std::string_view Birthday = ";;;\r\nBDAY:";
        constexpr std::string_view NoBirthday = ";;;\r\n";
        constexpr std::string_view DateEnd = "\r\n";
        const std::size_t at = out.size();
        out.resize(at + Begin.size() + FullName.size() + 2 * name.size() + Name.size() +
                   Birthday.size() + 10 + DateEnd.size() + End.size());
        char* to = out.data() + at;
        const auto put = [&to](std::string_view text) {
            std::memcpy(to, text.data(), text.size());
            to += text.size();
        };
        put(Begin);
        put(FullName);
        put(name);
        put(Name);
        put(name);
        if (date) {
            put(Birthday);
            to = PutIsoDate(to, *date);
            put(DateEnd);
        } else {
            put(NoBirthday);
        }
        put(End);
        out.resize(static_cast<std::size_t>(to - out.data()));
        return;
    }
    // The name and each line are made in buffers that the thread keeps, rather than in fresh
    // memory for every card.
    thread_local std::string escaped;
    thread_local std::string line;
    escaped.clear();
    AppendEscapedText(escaped, name);
    out += Begin;
    line.assign("FN:"sv).append(escaped);
    AppendFolded(out, line);
    // 3.0 requires N; the whole name stands as the given name, which nothing splits.
    line.assign("N:;"sv).append(escaped).append(";;;"sv);
    AppendFolded(out, line);
    if (date) {
        // Fifteen bytes: never folded.
        out += "BDAY:"sv;
        AppendIsoDate(out, *date);
        out += "\r\n"sv;
    }
    out += End;
}

std::string WriteVCards(const std::vector<ExportedPerson>& people) {
    std::string out;
    for (const ExportedPerson& person : people)
        AppendVCard(out, person.name, person.date);
    return out;
}

} // namespace keldora
