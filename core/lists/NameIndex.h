// Finding a name in a list without regard to letter case, by the locale's rules (CaseCompare.h):
// a plain search, and an index for a long list searched on every keystroke.
#pragma once

#include "CaseCompare.h"
#include "EntryList.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace keldora {

// Position of the first of texts that is EqualIgnoringCase to text, -1 when there is none. Reads
// text once for the whole search, which a lookup on every keystroke in a long list needs.
std::ptrdiff_t FindIgnoringCase(const EntryList& texts, std::string_view text);

// Finds texts in one list as FindIgnoringCase does, by a table of its entries' folded texts: a
// lookup on every keystroke in a list of a million names then reads a few entries, not all.
// The table follows a list that grows at its end: entries appended since the last lookup are
// taken in at the next one. Clear it when the list is replaced or changed otherwise, or when the
// locale's case rules change. An index may be updated on another thread than the one that made
// it, as long as nothing else uses it or changes its list meanwhile.
class FoldedIndex {
public:
    // The same answer as FindIgnoringCase(texts, text), texts being the list the index follows.
    std::ptrdiff_t Find(const EntryList& texts, std::string_view text);
    // Takes in the entries appended to texts since the index last saw it, as Find does first; a
    // long list is taken in pieces on the processor's cores.
    void Update(const EntryList& texts);
    void Clear();

    // The parts of the table (see Slot).
    static constexpr std::size_t Parts = 16;

private:
    // One slot per distinct folded text, for its first position: the hash's low 32 bits and the
    // position plus one (0 for an empty slot). The table is in parts, each an open-addressing
    // table of its own for the hashes whose top bits name it, at most 5/8 full, so that each
    // core fills parts of its own and every hash keeps its first position.
    struct Slot {
        std::uint32_t hash;
        std::uint32_t positionPlusOne;
    };
    void Grow(std::size_t entries, std::size_t atLeast);
    bool Take(std::uint32_t hash, std::uint32_t position);
    bool TakeInParts(std::size_t first, std::size_t end, const std::uint32_t* hashes,
                     std::size_t begin, std::size_t count);

    std::unique_ptr<Slot[]> slots_;
    std::size_t capacity_ = 0;
    std::array<std::size_t, Parts> filled_{}; // slots taken in each part
    std::size_t indexed_ = 0;                 // entries of the list taken in
};

} // namespace keldora
