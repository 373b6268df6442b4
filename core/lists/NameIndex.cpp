#include "NameIndex.h"

#include "HugePages.h"
#include "Parallel.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cwchar>
#include <memory>
#include <vector>

namespace keldora {

namespace {

// Texts searched on a thread of their own at least: a kept thread takes its piece in microseconds
// (Workers.h), and this many take about half a millisecond; keldora-cli compat with the last of a
// million names searched them all on one core, 7 ms of its 20.
constexpr std::size_t MinSearchPiece = std::size_t{1} << 16;
// Entries a piece searches between looks at what the pieces before it found.
constexpr std::size_t SearchedBetweenLooks = 1024;

} // namespace

std::ptrdiff_t FindIgnoringCase(const EntryList& texts, std::string_view text) {
    // Each side is read on its own, so text's characters are the same against every candidate.
    const CaseFolding folding;
    const std::vector<wint_t> wanted = folding.Fold(text);
    // The first match of the list is the first of the first piece that has one: each piece stops
    // at its own first, or once a piece before it has found one.
    std::atomic<std::size_t> first{texts.size()};
    ForEachPiece(
        texts.size(), MinSearchPiece, [&](std::size_t, std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                if (i % SearchedBetweenLooks == 0 && first.load(std::memory_order_relaxed) < begin)
                    return;
                if (!folding.Matches(texts[i], wanted))
                    continue;
                std::size_t known = first.load(std::memory_order_relaxed);
                while (i < known && !first.compare_exchange_weak(known, i))
                    ;
                return;
            }
        });
    return first == texts.size() ? -1 : static_cast<std::ptrdiff_t>(first.load());
}

namespace {

constexpr std::size_t MaxIndexed = std::size_t{1} << 30;
constexpr std::size_t Parts = FoldedIndex::Parts;
constexpr int PartBits = std::countr_zero(Parts);
static_assert(std::has_single_bit(Parts));
// Texts worth a thread of their own: hashing a million names takes about 100 ms on one core.
constexpr std::size_t MinPiece = std::size_t{1} << 15;

std::size_t PartOf(std::uint32_t hash) {
    return hash >> (32 - PartBits);
}

// Calls work(firstPart, endPart) for runs of parts, on as many threads as entries are worth.
template <typename Work> void ForEachRunOfParts(std::size_t entries, const Work& work) {
    const std::size_t threads = std::min(ThreadsFor(entries, MinPiece), Parts);
    ForEachPiece(Parts, Parts / threads,
                 [&](std::size_t, std::size_t begin, std::size_t end) { work(begin, end); });
}

} // namespace

void FoldedIndex::Clear() {
    slots_.reset();
    capacity_ = 0;
    filled_ = {};
    indexed_ = 0;
}

void FoldedIndex::Grow(std::size_t entries, std::size_t atLeast) {
    // Room for every entry with the table at most five eighths full: probes stay short, and ten
    // million names take 134 MB of slots, not twice that.
    std::size_t capacity = std::max({capacity_, atLeast, std::size_t{1024}});
    while (capacity / 8 * 5 < entries)
        capacity *= 2;
    if (capacity == capacity_)
        return;
    auto fresh = std::make_unique_for_overwrite<Slot[]>(capacity);
    AdviseHugePages(fresh.get(), capacity * sizeof(Slot));
    const std::size_t partSize = capacity / Parts;
    const std::size_t oldPartSize = capacity_ / Parts;
    // Each part's slots move within their part: their hashes' top bits do not change.
    ForEachRunOfParts(entries, [&](std::size_t first, std::size_t end) {
        for (std::size_t part = first; part < end; ++part) {
            Slot* to = fresh.get() + part * partSize;
            std::fill_n(to, partSize, Slot{0, 0});
            if (!slots_)
                continue;
            const Slot* from = slots_.get() + part * oldPartSize;
            for (std::size_t i = 0; i < oldPartSize; ++i) {
                if (from[i].positionPlusOne == 0)
                    continue;
                std::size_t at = from[i].hash & (partSize - 1);
                while (to[at].positionPlusOne != 0)
                    at = (at + 1) & (partSize - 1);
                to[at] = from[i];
            }
        }
    });
    slots_ = std::move(fresh);
    capacity_ = capacity;
}

bool FoldedIndex::Take(std::uint32_t hash, std::uint32_t position) {
    // Only the first text of each hash is kept, unread again: equal texts have equal hashes, and
    // a later text whose hash only happens to be the same is found by the whole search.
    const std::size_t partSize = capacity_ / Parts;
    const std::size_t part = PartOf(hash);
    Slot* table = slots_.get() + part * partSize;
    std::size_t at = hash & (partSize - 1);
    for (; table[at].positionPlusOne != 0; at = (at + 1) & (partSize - 1))
        if (table[at].hash == hash)
            return true;
    // A part fuller than seven eighths (texts whose hashes crowd into one part) is grown.
    if (filled_[part] >= partSize / 8 * 7)
        return false;
    table[at] = {hash, position + 1};
    ++filled_[part];
    return true;
}

bool FoldedIndex::TakeInParts(std::size_t first, std::size_t end, const std::uint32_t* hashes,
                              std::size_t begin, std::size_t count) {
    // The slots of a long list lie all over memory: a batch of them is asked for ahead of its
    // texts taken in, which more than halved the time to index a million names.
    constexpr std::size_t Batch = 32;
    std::array<std::uint32_t, Batch> batch{};
    std::array<std::uint32_t, Batch> positions{};
    std::size_t waiting = 0;
    const std::size_t partSize = capacity_ / Parts;
    bool whole = true;
    const auto takeBatch = [&] {
        for (std::size_t i = 0; i < waiting; ++i)
            whole = Take(batch[i], positions[i]) && whole;
        waiting = 0;
    };
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t hash = hashes[i];
        const std::size_t part = PartOf(hash);
        if (part < first || part >= end)
            continue;
        __builtin_prefetch(slots_.get() + part * partSize + (hash & (partSize - 1)));
        batch[waiting] = hash;
        positions[waiting] = static_cast<std::uint32_t>(begin + i);
        if (++waiting == Batch)
            takeBatch();
    }
    takeBatch();
    return whole;
}

void FoldedIndex::Update(const EntryList& texts) {
    if (texts.size() > MaxIndexed)
        return;
    if (texts.size() < indexed_)
        Clear(); // the list lost entries: it is another list now
    if (indexed_ == texts.size())
        return;
    const CaseFolding folding;
    const std::size_t begin = indexed_;
    const std::size_t count = texts.size() - begin;
    // Decoding the texts is most of the work, and each text's hash is its own: the texts are
    // hashed in pieces, then each part of the table takes its hashes in the list's order.
    const auto hashes = std::make_unique_for_overwrite<std::uint32_t[]>(count);
    ForEachPiece(count, MinPiece, [&](std::size_t, std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            hashes[i] = folding.Hash(texts[begin + i]);
    });
    Grow(texts.size(), 0);
    for (;;) {
        std::array<bool, Parts> whole{};
        ForEachRunOfParts(count, [&](std::size_t first, std::size_t end) {
            const bool taken = TakeInParts(first, end, hashes.get(), begin, count);
            for (std::size_t part = first; part < end; ++part)
                whole[part] = taken;
        });
        if (std::all_of(whole.begin(), whole.end(), [](bool taken) { return taken; }))
            break;
        // What was taken stays: taking the same texts again keeps each hash's first position.
        Grow(texts.size(), 2 * capacity_);
    }
    indexed_ = texts.size();
}

std::ptrdiff_t FoldedIndex::Find(const EntryList& texts, std::string_view text) {
    // Positions and hashes are 32 bits and the table at most 5/8 full: a list of more than a
    // thousand million entries is searched whole.
    if (texts.size() > MaxIndexed)
        return FindIgnoringCase(texts, text);
    Update(texts);
    if (!slots_)
        return -1;
    const CaseFolding folding;
    const std::vector<wint_t> wanted = folding.Fold(text);
    const std::uint32_t hash = folding.Hash(text);
    const std::size_t partSize = capacity_ / Parts;
    const Slot* table = slots_.get() + PartOf(hash) * partSize;
    for (std::size_t at = hash & (partSize - 1); table[at].positionPlusOne != 0;
         at = (at + 1) & (partSize - 1)) {
        if (table[at].hash != hash)
            continue;
        const std::size_t position = table[at].positionPlusOne - 1;
        if (folding.Matches(texts[position], wanted))
            return static_cast<std::ptrdiff_t>(position);
        // Another text of the same hash came first: the rare case the whole search answers.
        return FindIgnoringCase(texts, text);
    }
    return -1;
}

} // namespace keldora
