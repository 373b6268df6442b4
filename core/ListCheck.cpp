/*
 * Looks through the loaded name and date lists and collects a message for each problem, changing
 * nothing. Whole-file findings come first, from the states the load left, then a difference in
 * length, then one pass over the positions. That pass checks each name and date by itself and
 * looks the name up among the earlier ones, through a map from case-folded names to positions.
 * Texts taken from the lists are escaped before they enter a message.
 */
#include "ListCheck.h"

#include "CaseCompare.h"
#include "DateText.h"
#include "Errors.h"
#include "SafeText.h"
#include "Translate.h"

#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <unordered_map>

namespace keldora {

using namespace std::chrono;

namespace {

// A key that is equal for texts equal without regard to case: each character decoded by the
// locale and lowered; a byte that does not decode stands for itself, above Unicode's range.
std::u32string FoldKey(std::string_view text) {
    std::u32string key;
    std::mbstate_t state{};
    for (std::size_t pos = 0; pos < text.size();) {
        wchar_t wide = 0;
        const std::size_t length =
            std::mbrtowc(&wide, text.data() + pos, text.size() - pos, &state);
        // Invalid bytes (-1) and a character cut off at the end (-2) are treated alike: the state
        // is reset, since it may be left half-way through a character, and just one byte is passed
        // over, so that decoding can pick up at the next. A stray byte 0xE9 becomes 0x1100E9,
        // which no character can equal.
        if (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2)) {
            state = std::mbstate_t{};
            key += static_cast<char32_t>(0x110000 + static_cast<unsigned char>(text[pos]));
            ++pos;
        } else if (length == 0) {
            // mbrtowc returns 0 for a NUL rather than its length, so the step of one byte is made
            // here; adding length would loop forever.
            key += U'\0';
            ++pos;
        } else {
            key += static_cast<char32_t>(std::towlower(static_cast<wint_t>(wide)));
            pos += length;
        }
    }
    return key;
}

// Positions are shown as the lists count them, from 0.
std::string Position(std::size_t position) {
    return Fill(_("position %s"), {std::to_string(position)});
}

std::string Quoted(std::string_view entry) {
    return "'" + ShownEntry(entry) + "'";
}

} // namespace

// These names are for scripts and so, unlike the messages, are not translated. With no default
// case, a compiler can warn of a kind that was left out.
std::string_view ProblemKindName(ProblemKind kind) {
    switch (kind) {
    case ProblemKind::MarkedFile:
        return "byte_order_mark";
    case ProblemKind::BytesAfterNul:
        return "bytes_after_nul";
    case ProblemKind::LengthsDiffer:
        return "lengths_differ";
    case ProblemKind::EmptyName:
        return "empty_name";
    case ProblemKind::ControlCharacter:
        return "control_character";
    case ProblemKind::DateDoesNotRead:
        return "date_does_not_read";
    case ProblemKind::DateInFuture:
        return "date_in_future";
    case ProblemKind::SameName:
        return "same_name";
    case ProblemKind::SamePerson:
        return "same_person";
    }
    return "unknown";
}

std::string ShownEntry(std::string_view entry) {
    std::string shown;
    shown.reserve(entry.size());
    for (const char c : entry) {
        // Where char is signed, the bytes of non-ASCII characters would be negative and pass for
        // control characters below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        } else {
            shown += c;
        }
    }
    // Escaping comes first, so that control bytes are already visible text here.
    return SafeDisplayText(shown);
}

std::vector<ListProblem> CheckPeopleLists(const PeopleLists& lists, const ShortDateFormat& format,
                                          int currentYear, year_month_day today) {
    std::vector<ListProblem> problems;
    const auto fileProblem = [&problems](ProblemKind kind, const char* file, std::string text) {
        problems.push_back(
            {kind, std::string(file), std::nullopt, std::nullopt, std::string(file) + ": " + text});
    };
    // Pointers to the states, so that the pairs do not copy them.
    for (const auto& [file, facts] : {std::pair{NameFileName, &lists.NameFileState()},
                                      std::pair{DateFileName, &lists.DateFileState()}}) {
        if (facts->byteOrderMark)
            fileProblem(ProblemKind::MarkedFile, file, _("starts with a byte-order mark"));
        if (facts->nulOffset)
            fileProblem(ProblemKind::BytesAfterNul, file,
                        Fill(_("a NUL byte at offset %s: the bytes after it are not loaded, and "
                               "no save may replace it"),
                             {std::to_string(*facts->nulOffset)}));
    }
    const std::size_t names = lists.nameList.size();
    const std::size_t dates = lists.dateList.size();
    if (names != dates) {
        const std::size_t shorter = std::min(names, dates);
        const std::size_t longer = std::max(names, dates);
        // The first unmatched position equals the shorter size. With 5 names and 3 dates,
        // positions 3 to 4 have a name but no date text; with 4 and 3, the single position 3 has.
        const std::string where =
            shorter + 1 == longer
                ? Fill(names > dates ? _("position %s has a name but no date text")
                                     : _("position %s has a date text but no name"),
                       {std::to_string(shorter)})
                : Fill(names > dates ? _("positions %s to %s have a name but no date text")
                                     : _("positions %s to %s have a date text but no name"),
                       {std::to_string(shorter), std::to_string(longer - 1)});
        const std::string text =
            Fill(_("%s holds %s entries and %s %s: %s"),
                 {NameFileName, std::to_string(names), DateFileName, std::to_string(dates), where});
        // Neither file nor position is set, as the problem belongs to both files together.
        problems.push_back(
            {ProblemKind::LengthsDiffer, std::nullopt, std::nullopt, std::nullopt, text});
    }

    std::unordered_map<std::u32string, std::vector<std::size_t>> seen; // key: earlier positions
    seen.reserve(names);
    // Runs to the end of the longer list, so that entries without a partner are still checked for
    // themselves.
    for (std::size_t position = 0; position < std::max(names, dates); ++position) {
        const auto personProblem = [&problems, position](ProblemKind kind, std::string text,
                                                         std::optional<std::size_t> first = {}) {
            problems.push_back(
                {kind, std::nullopt, position, first, Position(position) + ": " + text});
        };
        // Unset means that the name list is too short here, which is reported above; a name that
        // is there but empty is a problem of its own.
        std::optional<std::string_view> name;
        if (position < names)
            name = lists.nameList[position];
        if (name && name->empty())
            personProblem(ProblemKind::EmptyName, _("empty name"));
        if (name) {
            for (const char c : *name) {
                const auto byte = static_cast<unsigned char>(c);
                if (byte < 0x20 || byte == 0x7F) {
                    char code[8];
                    std::snprintf(code, sizeof code, "0x%02X", byte);
                    personProblem(ProblemKind::ControlCharacter,
                                  Fill(_("the name %s holds a control character (%s)"),
                                       {Quoted(*name), code}));
                    // One report per name, for its first such character, however many follow.
                    break;
                }
            }
        }
        // Stays unset when the date text is missing or does not read; this position can then be
        // reported as the same name, but not as the same person.
        std::optional<year_month_day> date;
        if (position < dates) {
            const std::string_view text = lists.dateList[position];
            try {
                date = DecodeDateValue(ParseDateText(text, format, currentYear)).date;
                // A birth date of today is accepted.
                if (sys_days{*date} > sys_days{today})
                    personProblem(ProblemKind::DateInFuture,
                                  Fill(_("the birth date %s lies in the future"), {Quoted(text)}));
            } catch (const EConvertError& error) {
                personProblem(
                    ProblemKind::DateDoesNotRead,
                    Fill(_("the date text does not read: %s"), {ShownEntry(error.what())}));
            }
        }
        if (!name)
            continue;
        // The key only narrows the search; EqualIgnoringCase decides below. The reference stays
        // valid to the end of this turn, as nothing else is added to the map.
        std::vector<std::size_t>& earlier = seen[FoldKey(*name)];
        std::optional<std::size_t> sameName;
        std::optional<std::size_t> samePerson;
        // Earlier positions come in ascending order, so the first match found is the lowest. A
        // different date does not end the search: if Anna stands at 0 with one date and at 1 and 2
        // with another, position 2 is reported as the same person as at 1, not as the same name as
        // at 0.
        for (const std::size_t other : earlier) {
            if (!EqualIgnoringCase(lists.nameList[other], *name))
                continue;
            if (!sameName)
                sameName = other;
            // Equal texts read as the same date under one format and year, so the earlier one need
            // not be parsed again.
            if (date && other < dates && lists.dateList[other] == lists.dateList[position]) {
                samePerson = other;
                break;
            }
            if (date && other < dates) {
                // Texts that differ may still mean the same day. An earlier text that does not
                // read is no match, and was reported at its own position.
                try {
                    if (DecodeDateValue(ParseDateText(lists.dateList[other], format, currentYear))
                            .date == *date) {
                        samePerson = other;
                        break;
                    }
                } catch (const EConvertError&) {
                }
            }
        }
        if (samePerson)
            personProblem(ProblemKind::SamePerson,
                          Fill(_("%s with the same birth date as at %s"),
                               {Quoted(*name), Position(*samePerson)}),
                          samePerson);
        else if (sameName)
            personProblem(ProblemKind::SameName,
                          Fill(_("the name %s stands at %s too: a lookup by name finds that one"),
                               {Quoted(*name), Position(*sameName)}),
                          sameName);
        // Added only after the search, so that a name is never compared with itself.
        earlier.push_back(position);
    }
    return problems;
}

} // namespace keldora
