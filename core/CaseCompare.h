// The locale's case-insensitive comparison of byte texts, as used to find a name.
#pragma once

#include "EntryList.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace keldora {

// Whole texts equal without regard to letter case: characters decoded by the locale's charset
// (LC_CTYPE) compare by towlower; bytes that do not decode compare as bytes.
bool EqualIgnoringCase(std::string_view a, std::string_view b);

// Position of the first of texts that is EqualIgnoringCase to text, -1 when there is none. Reads
// text once for the whole search, which a lookup on every keystroke in a long list needs.
std::ptrdiff_t FindIgnoringCase(const EntryList& texts, std::string_view text);

// Finds texts in one list as FindIgnoringCase does, by a table of its entries' folded texts: a
// lookup on every keystroke in a list of a million names then reads a few entries, not all.
// The table follows a list that grows at its end: entries appended since the last lookup are
// taken in at the next one. Clear it when the list is replaced or changed otherwise, or when the
// locale's case rules change.
class FoldedIndex {
public:
    // The same answer as FindIgnoringCase(texts, text), texts being the list the index follows.
    std::ptrdiff_t Find(const EntryList& texts, std::string_view text);
    void Clear();

private:
    void TakeAppended(const EntryList& texts);
    void Take(std::uint32_t hash, std::uint32_t position);
    void Grow(const EntryList& texts);

    // One slot per distinct folded text, for its first position: the hash's low 32 bits and the
    // position plus one (0 for an empty slot). Open addressing, at most half full.
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t positionPlusOne = 0;
    };
    std::vector<Slot> slots_;
    std::size_t indexed_ = 0; // entries of the list taken in
};

// Forgets the case rules taken from the locale; the next comparison takes them anew.
void ResetCaseRules();

} // namespace keldora
