// How rank orders a long list, apart from what it shows: a record of 8 bytes a person, each piece
// of the list keeping all of them or its K best, and the pieces put best first together by a
// counting sort on the threads. The command says what it ranks by (the key); this says how the
// ranking is kept and sorted.
#pragma once

#include "Comparison.h"
#include "HugePages.h"
#include "ListBuffer.h"
#include "Parallel.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace keldora::cli {

inline constexpr std::int32_t MaxKey =
    100 * static_cast<std::int32_t>(CycleCount); // every cycle at 100

// Small, as a long list makes many and orders them all, in memory nothing has touched before
// (which the system must clear first): 8 bytes. The percentages are the offset's, looked up again
// when shown; the date is the main person's day and the offset.
struct Ranked {
    // The offset in the 23 bits above the key's 9: signed 23 bits and 9 bits are enough.
    static constexpr unsigned KeyBits = 9;
    static constexpr std::uint32_t KeyMask = (1u << KeyBits) - 1;
    static_assert(MaxKey <= static_cast<std::int32_t>(KeyMask));

    std::uint32_t position;
    std::uint32_t offsetAndKey;

    static Ranked Of(std::uint32_t at, std::int64_t offset, std::int32_t rankKey) {
        return {at, (static_cast<std::uint32_t>(offset) << KeyBits) |
                        static_cast<std::uint32_t>(rankKey)};
    }
    // Days: dates lie less than 3,652,060 apart.
    std::int32_t Offset() const { return static_cast<std::int32_t>(offsetAndKey) >> KeyBits; }
    // Larger is better, from 0 to MaxKey.
    std::int32_t Key() const { return static_cast<std::int32_t>(offsetAndKey & KeyMask); }
    Comparison Compared() const { return CompareAtOffset(Offset()); }
};

// Every entry of a piece of the list, when all of them are shown: each position's offset and key
// in list order, its place the position, or NotRanked where the date text does not read. Half a
// Ranked a person: at ten million people 40 MB less of memory that the system must clear first.
class WholePiece {
public:
    WholePiece() = default;
    // Positions from begin on, size of them at most.
    WholePiece(std::size_t begin, std::size_t size) : begin_(begin) { values_.reserve(size); }

    // The entry at the next position, or that position not ranked.
    void Offer(const Ranked& entry) { values_.push_back(entry.offsetAndKey); }
    void Skip() { values_.push_back(NotRanked); }

    // each(entry) for each ranked entry, in list order.
    template <class Each> void ForEachRanked(const Each& each) const {
        for (std::size_t i = 0; i < values_.size(); ++i)
            if (values_[i] != NotRanked)
                each(Ranked{static_cast<std::uint32_t>(begin_ + i), values_[i]});
    }

private:
    // No entry's key is that high.
    static constexpr std::uint32_t NotRanked = Ranked::KeyMask;

    std::size_t begin_ = 0;
    // In huge pages, as the lists (ListBuffer): ten million people's pieces in 4 KiB pages were
    // ten thousand page faults, and as many pages that the system took 7 ms to give back.
    ListBuffer<std::uint32_t> values_;
};

// How many entries of a piece have each key.
using KeyCounts = std::array<std::size_t, MaxKey + 1>;

// Better: the higher key, or at equal keys the earlier position.
inline bool Better(const Ranked& a, const Ranked& b) {
    return a.Key() != b.Key() ? a.Key() > b.Key() : a.position < b.position;
}

// The entries to show, best first. Made without writing them first, so that the threads that
// sort them into place are the first to touch their memory (zero-filling 16 MB first took as
// long as comparing the whole list).
// In huge pages from 32 MiB on (twenty thousand 4 KiB ones at ten million people), made at once
// before the threads fill it: with the pieces above, rank 0.91-0.95x at ten million people, and
// rank --json 0.94x. A million people's 8 MB in huge pages was 0.92-0.97x in some runs and 1.3x
// in others, where the host had to back them first (SharedHugePagesFrom).
class RankedOrder {
public:
    explicit RankedOrder(std::size_t size) { entries_.resize(size); }
    explicit RankedOrder(const std::vector<Ranked>& best) : RankedOrder(best.size()) {
        std::copy(best.begin(), best.end(), entries_.data());
    }

    std::size_t size() const { return entries_.size(); }
    // The i-th best.
    const Ranked& operator[](std::size_t i) const { return entries_[i]; }
    Ranked& operator[](std::size_t i) { return entries_[i]; }
    // Before threads fill it side by side (MakePagesAtOnce).
    void MakePages() { MakePagesAtOnce(entries_.data(), entries_.size() * sizeof(Ranked)); }

private:
    ListBuffer<Ranked, SharedHugePagesFrom> entries_;
};

// The entries worth ranking, from the list in order: all of them, or with a top of K only the K
// best so far, kept as a heap whose front is the worst of them.
class Ranking {
public:
    Ranking(std::size_t top, std::size_t listSize) : top_(top), bounded_(top < listSize) {
        ranked_.reserve(bounded_ ? top : listSize);
    }

    void Offer(const Ranked& entry) {
        if (!bounded_) {
            ranked_.push_back(entry);
        } else if (ranked_.size() < top_) {
            ranked_.push_back(entry);
            std::push_heap(ranked_.begin(), ranked_.end(), Better);
        } else if (top_ > 0 && Better(entry, ranked_.front())) {
            std::pop_heap(ranked_.begin(), ranked_.end(), Better);
            ranked_.back() = entry;
            std::push_heap(ranked_.begin(), ranked_.end(), Better);
        }
    }

    // The kept entries, as they were kept.
    std::vector<Ranked> Kept() && { return std::move(ranked_); }

    // The kept entries best first (a few: a long list ranked whole is ordered by BestFirst).
    RankedOrder Best() && {
        std::sort(ranked_.begin(), ranked_.end(), Better);
        return RankedOrder(ranked_);
    }

private:
    std::size_t top_;
    bool bounded_;
    std::vector<Ranked> ranked_;
};

// Every entry of pieces that kept them all (each piece with its entries, whole, and keyCounts),
// best first. Keys are whole numbers from 0 to MaxKey,
// so a counting sort does it: stable and in linear time (std::stable_sort made the whole rank of
// 1,000,000 people 12% slower). Each piece's entries of a key go after those of the pieces before
// it, so that the pieces are sorted into place at once, each on a thread.
template <class Pieces> RankedOrder BestFirst(const Pieces& pieces) {
    std::vector<KeyCounts> next(pieces.size());
    std::size_t at = 0;
    for (std::int32_t key = MaxKey; key >= 0; --key)
        for (std::size_t piece = 0; piece < pieces.size(); ++piece) {
            next[piece][static_cast<std::size_t>(key)] = at;
            at += pieces[piece].keyCounts[static_cast<std::size_t>(key)];
        }
    RankedOrder best(at);
    best.MakePages();
    ForEachPiece(pieces.size(), 1, [&](std::size_t, std::size_t first, std::size_t last) {
        for (std::size_t piece = first; piece < last; ++piece)
            pieces[piece].whole.ForEachRanked([&](const Ranked& entry) {
                best[next[piece][static_cast<std::size_t>(entry.Key())]++] = entry;
            });
    });
    return best;
}

} // namespace keldora::cli
