#include "ListCheck.h"

#include "CaseCompare.h"
#include "DateText.h"
#include "Errors.h"
#include "Parallel.h"
#include "SafeText.h"
#include "Translate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <climits>
#include <cstdio>

namespace keldora {

using namespace std::chrono;

namespace {

std::string Quoted(std::string_view entry) {
    return "'" + ShownEntry(entry) + "'";
}

} // namespace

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
    if (std::none_of(entry.begin(), entry.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return byte < 0x20 || byte == 0x7F;
        }))
        return SafeDisplayText(entry);
    std::string shown;
    shown.reserve(entry.size());
    for (const char c : entry) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        } else {
            shown += c;
        }
    }
    return SafeDisplayText(shown);
}

namespace {

constexpr std::int32_t NoDay = INT32_MIN;

// A name's link: 0 for none, else the earlier position plus one, with SamePersonBit when the
// date is the same too.
constexpr std::uint32_t SamePersonBit = std::uint32_t{1} << 31;
constexpr std::size_t MaxLinked = SamePersonBit - 2;

constexpr std::size_t MinPiece = std::size_t{1} << 14;

// The names are sorted into parts by their hash's top bits; each part is a table of its own that
// one thread fills, reading the list in order, so that every name finds its group's first
// position and the first earlier one with the same day.
constexpr int PartBits = 4;
constexpr std::size_t Parts = std::size_t{1} << PartBits;

std::size_t PartOf(std::uint32_t hash) {
    return hash >> (32 - PartBits);
}

std::size_t TableSize(std::size_t entries) {
    // At most 5/8 full.
    return std::bit_ceil(std::max<std::size_t>(16, entries + entries / 2 + entries / 8 + 1));
}

std::uint32_t Mix(std::uint64_t key) {
    key *= 0x9E3779B97F4A7C15;
    return static_cast<std::uint32_t>(key >> 32);
}

} // namespace

ListChecker::ListChecker(const PeopleLists& lists, const ShortDateFormat& format, int currentYear,
                         year_month_day today)
    : lists_(lists), format_(format), currentYear_(currentYear), today_(today),
      positions_(std::max(lists.nameList.size(), lists.dateList.size())) {
    const std::size_t names = lists.nameList.size();
    const std::size_t dates = lists.dateList.size();
    if (names > MaxLinked)
        throw EKeldoraError(
            Fill(_("Too many names to check: at most %s"), {std::to_string(MaxLinked)}));
    const CaseFolding folding;
    days_.resize(dates);
    ForEachPiece(dates, MinPiece, [&](std::size_t, std::size_t begin, std::size_t end) {
        for (std::size_t position = begin; position < end; ++position) {
            try {
                days_[position] = static_cast<std::int32_t>(sys_days{
                    DecodeDateValue(ParseDateText(lists.dateList[position], format, currentYear))
                        .date}
                                                                .time_since_epoch()
                                                                .count());
            } catch (const EConvertError&) {
                days_[position] = NoDay;
            }
        }
    });
    std::vector<std::uint32_t> hashes(names);
    ForEachPiece(names, MinPiece, [&](std::size_t, std::size_t begin, std::size_t end) {
        for (std::size_t position = begin; position < end; ++position)
            hashes[position] = folding.Hash(lists.nameList[position]);
    });
    std::array<std::size_t, Parts> counts{};
    for (const std::uint32_t hash : hashes)
        ++counts[PartOf(hash)];

    links_.assign(names, 0);
    const auto dayAt = [&](std::size_t position) {
        return position < dates ? days_[position] : NoDay;
    };
    const std::size_t threads = std::min(ThreadsFor(names, MinPiece), Parts);
    RunAtOnce(threads, [&](std::size_t thread) {
        for (std::size_t part = thread; part < Parts; part += threads) {
            // Per name: its group's first position plus one, by hash (several groups may share
            // one). Per repeat: position plus one, found by its group and its day.
            const std::size_t size = TableSize(counts[part]);
            std::vector<std::pair<std::uint32_t, std::uint32_t>> groups(size);
            std::vector<std::uint32_t> repeats(size);
            const std::size_t mask = size - 1;
            for (std::size_t position = 0; position < names; ++position) {
                const std::uint32_t hash = hashes[position];
                if (PartOf(hash) != part)
                    continue;
                const std::string_view name = lists.nameList[position];
                std::size_t at = hash & mask;
                for (; groups[at].second != 0; at = (at + 1) & mask)
                    if (groups[at].first == hash &&
                        folding.Equal(lists.nameList[groups[at].second - 1], name))
                        break;
                if (groups[at].second == 0) {
                    groups[at] = {hash, static_cast<std::uint32_t>(position + 1)};
                    continue;
                }
                const std::size_t first = groups[at].second - 1;
                const std::int32_t day = dayAt(position);
                if (day == NoDay) {
                    links_[position] = static_cast<std::uint32_t>(first + 1);
                    continue;
                }
                // The group's first position is the earliest of all; the table holds the later
                // ones, each the first of its day.
                if (dayAt(first) == day) {
                    links_[position] = static_cast<std::uint32_t>(first + 1) | SamePersonBit;
                    continue;
                }
                const std::uint32_t key = Mix((static_cast<std::uint64_t>(first) << 32) |
                                              static_cast<std::uint32_t>(day));
                std::size_t slot = key & mask;
                for (; repeats[slot] != 0; slot = (slot + 1) & mask) {
                    const std::size_t other = repeats[slot] - 1;
                    if (links_[other] == first + 1 && dayAt(other) == day)
                        break;
                }
                if (repeats[slot] != 0) {
                    links_[position] = repeats[slot] | SamePersonBit;
                } else {
                    repeats[slot] = static_cast<std::uint32_t>(position + 1);
                    links_[position] = static_cast<std::uint32_t>(first + 1);
                }
            }
        }
    });
}

std::vector<ListProblem> ListChecker::FileProblems() const {
    std::vector<ListProblem> problems;
    const auto fileProblem = [&problems](ProblemKind kind, const char* file, std::string text) {
        problems.push_back(
            {kind, std::string(file), std::nullopt, std::nullopt, std::string(file) + ": " + text});
    };
    for (const auto& [file, facts] : {std::pair{NameFileName, &lists_.NameFileState()},
                                      std::pair{DateFileName, &lists_.DateFileState()}}) {
        if (facts->byteOrderMark)
            fileProblem(ProblemKind::MarkedFile, file, _("starts with a byte-order mark"));
        if (facts->nulOffset)
            fileProblem(ProblemKind::BytesAfterNul, file,
                        Fill(_("a NUL byte at offset %s: the bytes after it are not loaded, and "
                               "no save may replace it"),
                             {std::to_string(*facts->nulOffset)}));
    }
    const std::size_t names = lists_.nameList.size();
    const std::size_t dates = lists_.dateList.size();
    if (names != dates) {
        const std::size_t shorter = std::min(names, dates);
        const std::size_t longer = std::max(names, dates);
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
        problems.push_back(
            {ProblemKind::LengthsDiffer, std::nullopt, std::nullopt, std::nullopt, text});
    }
    return problems;
}

void ListChecker::ProblemsAt(std::size_t begin, std::size_t end,
                             std::vector<ListProblem>& problems) const {
    const std::size_t names = lists_.nameList.size();
    const std::size_t dates = lists_.dateList.size();
    // Each pattern is looked up once for a piece of positions: a list that repeats its names has
    // a problem at nearly every one.
    const char* const positionPattern = _("position %s");
    const char* const emptyName = _("empty name");
    const char* const controlCharacter = _("the name %s holds a control character (%s)");
    const char* const dateDoesNotRead = _("the date text does not read: %s");
    const char* const dateInFuture = _("the birth date %s lies in the future");
    const char* const samePerson = _("%s with the same birth date as at %s");
    const char* const sameName = _("the name %s stands at %s too: a lookup by name finds that one");
    const auto positionText = [positionPattern](std::size_t position) {
        char digits[24];
        const char* const last = std::to_chars(digits, digits + sizeof digits, position).ptr;
        return Fill(positionPattern,
                    {std::string_view(digits, static_cast<std::size_t>(last - digits))});
    };
    for (std::size_t position = begin; position < end; ++position) {
        const auto personProblem = [&problems, &positionText,
                                    position](ProblemKind kind, std::string_view text,
                                              std::optional<std::size_t> first = {}) {
            std::string message = positionText(position);
            message.append(": ").append(text);
            problems.push_back({kind, std::nullopt, position, first, std::move(message)});
        };
        std::optional<std::string_view> name;
        if (position < names)
            name = lists_.nameList[position];
        if (name && name->empty())
            personProblem(ProblemKind::EmptyName, emptyName);
        if (name) {
            for (const char c : *name) {
                const auto byte = static_cast<unsigned char>(c);
                if (byte < 0x20 || byte == 0x7F) {
                    char code[8];
                    std::snprintf(code, sizeof code, "0x%02X", byte);
                    personProblem(ProblemKind::ControlCharacter,
                                  Fill(controlCharacter, {Quoted(*name), code}));
                    break;
                }
            }
        }
        if (position < dates) {
            const std::string_view text = lists_.dateList[position];
            if (days_[position] == NoDay) {
                try {
                    ParseDateText(text, format_, currentYear_);
                } catch (const EConvertError& error) {
                    personProblem(ProblemKind::DateDoesNotRead,
                                  Fill(dateDoesNotRead, {ShownEntry(error.what())}));
                }
            } else if (sys_days{days{days_[position]}} > today_) {
                personProblem(ProblemKind::DateInFuture, Fill(dateInFuture, {Quoted(text)}));
            }
        }
        if (!name || links_[position] == 0)
            continue;
        const std::size_t other = (links_[position] & ~SamePersonBit) - 1;
        if ((links_[position] & SamePersonBit) != 0)
            personProblem(ProblemKind::SamePerson,
                          Fill(samePerson, {Quoted(*name), positionText(other)}), other);
        else
            personProblem(ProblemKind::SameName,
                          Fill(sameName, {Quoted(*name), positionText(other)}), other);
    }
}

std::vector<ListProblem> CheckPeopleLists(const PeopleLists& lists, const ShortDateFormat& format,
                                          int currentYear, year_month_day today) {
    const ListChecker checker(lists, format, currentYear, today);
    std::vector<ListProblem> problems = checker.FileProblems();
    checker.ProblemsAt(0, checker.Positions(), problems);
    return problems;
}

} // namespace keldora
