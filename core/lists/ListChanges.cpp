/*
 * Changes the paired lists of names and dates, where the entries at one position make up one
 * person. The smaller functions pick, remove, rename or redate one person, or trim what has no
 * counterpart, and allow for lists of different lengths. Charset conversion builds both lists anew
 * and swaps them in only when every entry has passed. An import runs in two steps: the constructor
 * prepares texts and keys without the lists, then Into looks each birthday up among the listed
 * people and appends the new ones.
 */
#include "ListChanges.h"

#include "CaseCompare.h"
#include "Charset.h"
#include "DateText.h"
#include "Errors.h"
#include "Parallel.h"
#include "Translate.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <unordered_set>

namespace keldora {

using namespace std::chrono;

namespace {

// Text added in UTF-8 since the list moved: converting it again would garble it.
bool IsUtf8BeyondAscii(std::string_view text) {
    // Plain ASCII gives false, as it needs no protection from conversion. The cast matters where
    // char is signed: the byte 0xC3 would be negative there and never reach 0x80.
    return IsValidUtf8(text) && std::any_of(text.begin(), text.end(), [](char c) {
               return static_cast<unsigned char>(c) >= 0x80;
           });
}

// Takes a copy to fold it in place: "utf-8" becomes "UTF-8", then "UTF8", while "UTF-16" ends as
// "UTF16" and does not match. Only ASCII letters are raised, whatever the locale.
bool IsUtf8Name(std::string name) {
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
    return name == "UTF8";
}

std::string Shown(std::size_t position) {
    return std::to_string(position);
}

// Positions by a 64-bit key, several to a key, in one open-addressing array that never grows
// past the count it was made for: one cache miss a lookup where a node-based map took three,
// which was most of an import's time under the lists' lock.
class PersonTable {
public:
    // At least twice as many slots as entries, rounded up to a power of two so that mask_ can wrap
    // an index: 100 entries get 256 slots. With half the slots or more left empty, every probe
    // meets an empty one and ends.
    explicit PersonTable(std::size_t most)
        : slots_(std::bit_ceil(std::max<std::size_t>(16, 2 * most))), mask_(slots_.size() - 1) {}

    // Takes the next free slot after the key's start, so equal keys get a slot each. The caller
    // must not add more than the count given to the constructor, since a full table would keep
    // this loop running.
    void Add(std::uint64_t key, std::size_t position) {
        std::size_t at = Start(key);
        while (slots_[at].positionPlusOne != 0)
            at = (at + 1) & mask_;
        slots_[at] = {key, position + 1};
    }

    // Stopping at the first empty slot is right only because slots are never freed. Other keys may
    // lie in the same run, hence the comparison.
    template <typename Visit> void ForEach(std::uint64_t key, const Visit& visit) const {
        for (std::size_t at = Start(key); slots_[at].positionPlusOne != 0; at = (at + 1) & mask_)
            if (slots_[at].key == key)
                visit(slots_[at].positionPlusOne - 1);
    }

private:
    // Zero marks a free slot, so position 0 is stored as 1. The key cannot serve as the mark, as 0
    // is a possible key.
    struct Slot {
        std::uint64_t key = 0;
        std::size_t positionPlusOne = 0;
    };
    std::size_t Start(std::uint64_t key) const {
        // A low bit of the product depends only on equally low bits of the key, so the index is
        // taken from bit 20 upwards, where more of the key has been mixed in.
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15) >> 20) & mask_;
    }

    std::vector<Slot> slots_;
    // Must stay declared after slots_, whose size initializes it.
    std::size_t mask_;
};

} // namespace

// A position wins over a name when both are given. It is checked against the names only, so the
// person returned may still lack a date entry. With neither given, an empty name is looked up.
std::size_t ChosenPosition(const PeopleLists& lists, const PersonChoice& choice) {
    if (choice.position) {
        if (*choice.position >= lists.nameList.size())
            throw ENoSuchPersonError(Fill(
                _("No person at position %s: %s holds %s names"),
                {Shown(*choice.position), NameFileName, std::to_string(lists.nameList.size())}));
        return *choice.position;
    }
    const std::ptrdiff_t found = lists.FindName(choice.name.value_or(""));
    if (found < 0)
        throw ENoSuchPersonError(Fill(_("No person named %s"), {choice.name.value_or("")}));
    return static_cast<std::size_t>(found);
}

// Each list is checked on its own because their lengths may differ; a position past both changes
// nothing.
void RemovePersonAt(PeopleLists& lists, std::size_t position) {
    if (position < lists.nameList.size())
        lists.nameList.erase(position);
    if (position < lists.dateList.size())
        lists.dateList.erase(position);
}

// The position must lie within nameList, as one from ChosenPosition does; nothing here checks it.
void RenamePersonAt(PeopleLists& lists, std::size_t position, std::string_view name) {
    lists.nameList.replace(position, name);
}

void RedatePersonAt(PeopleLists& lists, std::size_t position, std::string_view dateText) {
    // With five names and three dates, position 3 is a valid person but has no date entry to
    // replace.
    if (position >= lists.dateList.size())
        throw ENoSuchPersonError(
            Fill(_("No date text at position %s: %s holds %s entries, so a "
                   "date there would stand beside another name (see repair)"),
                 {Shown(position), DateFileName, std::to_string(lists.dateList.size())}));
    lists.dateList.replace(position, dateText);
}

std::size_t DropEmptyTrailingLines(PeopleLists& lists) {
    std::size_t dropped = 0;
    for (;;) {
        const std::size_t length = std::max(lists.nameList.size(), lists.dateList.size());
        if (length == 0)
            break;
        const std::size_t last = length - 1;
        // A line missing from the shorter list counts as empty. For names "Ann", "" and dates
        // "1993-01-02", "", "", positions 2 and 1 are dropped and position 0 ends the loop; empty
        // lines further up stay.
        const bool nameEmpty = last >= lists.nameList.size() || lists.nameList[last].empty();
        const bool dateEmpty = last >= lists.dateList.size() || lists.dateList[last].empty();
        if (!nameEmpty || !dateEmpty)
            break;
        RemovePersonAt(lists, last);
        ++dropped;
    }
    return dropped;
}

// With five names and three dates, the names at positions 3 and 4 are dropped and returned. Lists
// of equal length give an empty result.
std::vector<UnpairedEntry> DropUnpaired(PeopleLists& lists) {
    std::vector<UnpairedEntry> dropped;
    const std::size_t shorter = std::min(lists.nameList.size(), lists.dateList.size());
    const bool namesLonger = lists.nameList.size() > shorter;
    EntryList& longer = namesLonger ? lists.nameList : lists.dateList;
    // The texts are copied before anything is popped, since the views into the list do not outlast
    // a change.
    for (std::size_t position = shorter; position < longer.size(); ++position)
        dropped.push_back({position, namesLonger, std::string(longer[position])});
    while (longer.size() > shorter)
        longer.pop_back();
    return dropped;
}

CharsetChange ConvertListsCharset(PeopleLists& lists, const std::string& from,
                                  const std::string& to) {
    CharsetConverter converter(from, to);
    const bool toUtf8 = IsUtf8Name(to);
    CharsetChange change;
    // Filled beside the originals, so an exception at any entry leaves both lists as they were.
    PeopleLists converted;
    for (const bool isName : {true, false}) {
        const EntryList& list = isName ? lists.nameList : lists.dateList;
        EntryList& into = isName ? converted.nameList : converted.dateList;
        into.reserve(list.size(), list.Text().size());
        for (std::size_t position = 0; position < list.size(); ++position) {
            const std::string_view entry = list[position];
            // Read as ISO-8859-1, the UTF-8 bytes C3 A9 of one letter would turn into the four
            // bytes C3 83 C2 A9. Such entries are copied unchanged and reported in keptAsUtf8.
            if (toUtf8 && IsUtf8BeyondAscii(entry)) {
                change.keptAsUtf8.push_back(
                    {position, isName, std::string(entry), std::string(entry)});
                into.push_back(entry);
                continue;
            }
            std::string after;
            try {
                after = converter.Convert(entry);
            } catch (const ECharsetError& error) {
                // Rethrown with the list's file name and the position, which the converter does
                // not know; the offset within the entry is passed on.
                throw ECharsetError(std::string(isName ? NameFileName : DateFileName) +
                                        " position " + Shown(position) + ": " + error.what(),
                                    error.Offset());
            }
            // Even an ASCII-compatible set may hold a sequence for a line end or a NUL: such an
            // entry would become two entries, or a list that can never be saved.
            if (const std::size_t bad = after.find_first_of(std::string_view("\r\n\0", 3));
                bad != std::string::npos)
                throw ECharsetError(
                    Fill(after[bad] == '\r'   ? _("%s position %s: converted from %s, the entry "
                                                    "would hold a carriage return; nothing was "
                                                    "converted")
                         : after[bad] == '\n' ? _("%s position %s: converted from %s, the entry "
                                                  "would hold a line feed; nothing was converted")
                                              : _("%s position %s: converted from %s, the entry "
                                                  "would hold a NUL byte; nothing was converted"),
                         {isName ? NameFileName : DateFileName, Shown(position), from}),
                    bad);
            // Only entries whose bytes changed are reported, but every entry is appended, so names
            // and dates keep their positions.
            if (after != entry)
                change.converted.push_back({position, isName, std::string(entry), after});
            into.push_back(after);
        }
    }
    lists.nameList = std::move(converted.nameList);
    lists.dateList = std::move(converted.dateList);
    return change;
}

namespace {

// The day goes into the upper half of the key. Casting to 32 bits first keeps a day before 1970, a
// negative count, from filling more than its half; 1993-01-02 is day 8402. Different names may
// share a hash, so a match must still be confirmed by comparing the names.
std::uint64_t PersonKey(const CaseFolding& folding, sys_days day, std::string_view name) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(day.time_since_epoch().count()))
            << 32) |
           folding.Hash(name);
}

} // namespace

BirthdayImport::BirthdayImport(const std::vector<FoundBirthday>& birthdays,
                               const ShortDateFormat& format, int currentYear, year_month_day today)
    : birthdays_(birthdays), format_(format), currentYear_(currentYear),
      outcomes_(birthdays.size()), keys_(birthdays.size()) {
    const CaseFolding folding;
    constexpr std::size_t MinPiece = std::size_t{1} << 12;
    // The vectors have their full size already and each thread writes only at its own indexes, so
    // no lock is needed.
    ForEachPiece(birthdays.size(), MinPiece, [&](std::size_t, std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const FoundBirthday& found = birthdays[i];
            ImportOutcome& outcome = outcomes_[i];
            outcome.line = found.line;
            outcome.name = found.birthday.name;
            outcome.dateText =
                FormatDateText(EncodeDateValue(found.birthday.date), format, YearDigits::Four);
            const sys_days day{found.birthday.date};
            // A birth date of today is accepted. A later one gets a reason instead of a key, and
            // Into skips whatever has a reason.
            if (day > sys_days{today})
                outcome.reason = Fill(_("'%s' born %s: the birth date lies in the future"),
                                      {found.birthday.name, IsoDate(found.birthday.date)});
            else
                keys_[i] = PersonKey(folding, day, found.birthday.name);
        }
    });
}

// Hands out outcomes_ by moving it at the end, so it can be called only once per object.
std::vector<ImportOutcome> BirthdayImport::Into(PeopleLists& lists) {
    // Listed people by birth day and folded name, so that many people of one day (a calendar of
    // a family's birthdays, an address book's default date) cost one lookup each, not a walk
    // through everyone of that day: 40,000 vCards half on one day took 80 s, the lists locked
    // all the while. Only the days being imported are kept; the list is read in pieces on the
    // processor's cores, as this runs under the lists' lock.
    const CaseFolding folding;
    std::unordered_set<sys_days::rep> importedDays;
    for (const FoundBirthday& found : birthdays_)
        importedDays.insert(sys_days{found.birthday.date}.time_since_epoch().count());
    // Only positions with both a name and a date can match a birthday.
    const std::size_t listed = std::min(lists.nameList.size(), lists.dateList.size());
    constexpr std::size_t MinPiece = std::size_t{1} << 14;
    // One vector per piece, so the threads share none while collecting. The count comes from the
    // same arguments as the ForEachPiece call below.
    std::vector<std::vector<std::pair<std::uint64_t, std::size_t>>> pieces(
        ThreadsFor(listed, MinPiece));
    ForEachPiece(listed, MinPiece, [&](std::size_t piece, std::size_t begin, std::size_t end) {
        for (std::size_t position = begin; position < end; ++position) {
            // Caught for each entry, so a text that is no date leaves out that person alone and
            // not the rest of the piece.
            try {
                const sys_days day{
                    DecodeDateValue(ParseDateText(lists.dateList[position], format_, currentYear_))
                        .date};
                if (importedDays.contains(day.time_since_epoch().count()))
                    pieces[piece].emplace_back(PersonKey(folding, day, lists.nameList[position]),
                                               position);
            } catch (const EConvertError&) {
            }
        }
    });
    // Every birthday may add one key in the loop below, on top of those listed already; the table
    // cannot grow, so both are counted.
    std::size_t keys = birthdays_.size();
    for (const auto& piece : pieces)
        keys += piece.size();
    PersonTable byPerson(keys);
    for (const auto& piece : pieces)
        for (const auto& [key, position] : piece)
            byPerson.Add(key, position);
    std::size_t nameBytes = 0;
    for (const FoundBirthday& found : birthdays_)
        nameBytes += found.birthday.name.size() + 2;
    lists.nameList.reserve(birthdays_.size(), nameBytes);
    lists.dateList.reserve(birthdays_.size(), birthdays_.size() * 12);

    for (std::size_t i = 0; i < birthdays_.size(); ++i) {
        ImportOutcome& outcome = outcomes_[i];
        if (!outcome.reason.empty())
            continue; // born after today
        const FoundBirthday& found = birthdays_[i];
        const std::uint64_t key = keys_[i];
        // The earliest of those equal, as a lookup by name would find them.
        std::optional<std::size_t> listedAt;
        // The key only narrows the candidates; the folded comparison decides, so names differing
        // only in case can match.
        byPerson.ForEach(key, [&](std::size_t position) {
            if ((!listedAt || position < *listedAt) &&
                folding.Equal(lists.nameList[position], found.birthday.name))
                listedAt = position;
        });
        if (listedAt) {
            outcome.reason =
                Fill(_("'%s' born %s is listed already at position %s"),
                     {found.birthday.name, IsoDate(found.birthday.date), Shown(*listedAt)});
        } else {
            // The name and the date share this position only when both lists are equally long at
            // this point.
            const std::size_t position = lists.nameList.size();
            lists.nameList.push_back(found.birthday.name);
            lists.dateList.push_back(outcome.dateText);
            // Lets a later birthday of the same import find this one: the second of two equal
            // cards is reported as listed at the position the first has just got.
            byPerson.Add(key, position);
            outcome.position = position;
        }
    }
    return std::move(outcomes_);
}

std::vector<ImportOutcome> ImportBirthdays(PeopleLists& lists,
                                           const std::vector<FoundBirthday>& birthdays,
                                           const ShortDateFormat& format, int currentYear,
                                           year_month_day today) {
    return BirthdayImport(birthdays, format, currentYear, today).Into(lists);
}

} // namespace keldora
