#include "CaseCompare.h"

#include "HugePages.h"
#include "Parallel.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cwchar>
#include <cwctype>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace keldora {

// What the locale does with the 128 ASCII bytes and with the two-byte UTF-8 sequences (U+0080 to
// U+07FF: the Latin letters with accents, Greek, Cyrillic, Hebrew, Arabic), taken once: a name
// lookup compares every entry of a long list on each keystroke, and asking the locale's decoder
// for each character made that many times slower.
struct CaseRules {
    bool asciiDecodesToItself = true;
    // Every two-byte sequence decodes to its UTF-8 code point.
    bool twoByteUtf8 = true;
    // The lower-case code of each code point below U+0800, for those the flags vouch for.
    std::array<wint_t, 0x800> lower{};
};

namespace {

// The rules are shared, not kept in place: an index built on another thread goes on with the rules
// it began with while the locale's are taken anew.
struct CachedRules {
    std::mutex mutex;
    std::shared_ptr<const CaseRules> rules;
};

CachedRules& Cache() {
    static CachedRules cache;
    return cache;
}

std::shared_ptr<const CaseRules> TakeRules() {
    auto fresh = std::make_shared<CaseRules>();
    for (int byte = 0; byte < 128; ++byte) {
        const char c = static_cast<char>(byte);
        std::mbstate_t state{};
        wchar_t wide = 0;
        const std::size_t length = std::mbrtowc(&wide, &c, 1, &state);
        if (length > 1 || static_cast<int>(wide) != byte)
            fresh->asciiDecodesToItself = false;
        fresh->lower[static_cast<std::size_t>(byte)] = std::towlower(static_cast<wint_t>(byte));
    }
    for (unsigned code = 0x80; code < 0x800 && fresh->twoByteUtf8; ++code) {
        const char bytes[2]{static_cast<char>(0xC0 | (code >> 6)),
                            static_cast<char>(0x80 | (code & 0x3F))};
        std::mbstate_t state{};
        wchar_t wide = 0;
        if (std::mbrtowc(&wide, bytes, 2, &state) != 2 || static_cast<unsigned>(wide) != code)
            fresh->twoByteUtf8 = false;
        fresh->lower[code] = std::towlower(static_cast<wint_t>(code));
    }
    return fresh;
}

std::shared_ptr<const CaseRules> Rules() {
    CachedRules& cache = Cache();
    const std::lock_guard lock(cache.mutex);
    if (!cache.rules)
        cache.rules = TakeRules();
    return cache.rules;
}

// One character of text at pos: its lower-case code, or, for a byte that does not decode, a code
// above Unicode's range that stands for that byte alone.
struct Character {
    wint_t code;
    std::size_t length;
};

constexpr wint_t UndecodedByte = 0x110000;

// A character by the locale's decoder.
Character DecodeByLocale(std::string_view text, std::size_t pos, std::mbstate_t& state) {
    wchar_t wide = 0;
    const std::size_t length = std::mbrtowc(&wide, text.data() + pos, text.size() - pos, &state);
    if (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2)) {
        state = std::mbstate_t{};
        return {UndecodedByte + static_cast<unsigned char>(text[pos]), 1};
    }
    if (length == 0) // an embedded NUL
        return {0, 1};
    return {std::towlower(static_cast<wint_t>(wide)), length};
}

// The characters the rules know are read without the decoder, whose state is the initial one
// there: only a character cut short leaves it otherwise, and that resets it.
inline Character Decode(const CaseRules& rules, std::string_view text, std::size_t pos,
                        std::mbstate_t& state) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80 && rules.asciiDecodesToItself)
        return {rules.lower[lead], 1};
    if (rules.twoByteUtf8 && lead >= 0xC2 && lead <= 0xDF && pos + 1 < text.size()) {
        const auto next = static_cast<unsigned char>(text[pos + 1]);
        if ((next & 0xC0) == 0x80)
            return {rules.lower[((lead & 0x1Fu) << 6) | (next & 0x3Fu)], 2};
    }
    return DecodeByLocale(text, pos, state);
}

// The lower-case codes of text's characters, read once for any number of comparisons.
std::vector<wint_t> FoldedCodes(const CaseRules& rules, std::string_view text) {
    std::vector<wint_t> codes;
    std::mbstate_t state{};
    for (std::size_t pos = 0; pos < text.size();) {
        const Character character = Decode(rules, text, pos, state);
        codes.push_back(character.code);
        pos += character.length;
    }
    return codes;
}

bool MatchesFolded(const CaseRules& rules, std::string_view candidate,
                   const std::vector<wint_t>& codes) {
    std::mbstate_t state{};
    std::size_t pos = 0;
    for (const wint_t code : codes) {
        if (pos == candidate.size())
            return false;
        const Character character = Decode(rules, candidate, pos, state);
        if (character.code != code)
            return false;
        pos += character.length;
    }
    return pos == candidate.size();
}

// A hash of text's lower-case codes, as FoldedCodes would give them, without keeping them.
std::uint32_t FoldedHash(const CaseRules& rules, std::string_view text) {
    std::uint64_t hash = 0x9E3779B97F4A7C15;
    std::mbstate_t state{};
    for (std::size_t pos = 0; pos < text.size();) {
        const Character character = Decode(rules, text, pos, state);
        hash = (hash ^ character.code) * 0x100000001B3;
        hash ^= hash >> 29;
        pos += character.length;
    }
    hash *= 0xBF58476D1CE4E5B9;
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

} // namespace

CaseFolding::CaseFolding() : rules_(Rules()) {}

std::uint32_t CaseFolding::Hash(std::string_view text) const {
    return FoldedHash(*rules_, text);
}

bool CaseFolding::Equal(std::string_view a, std::string_view b) const {
    // The same bytes fold the same: a list's repeated names are mostly written alike.
    if (a == b)
        return true;
    // Both sides decoded in step, each with its own state: nothing kept, nothing allocated.
    std::mbstate_t stateA{};
    std::mbstate_t stateB{};
    std::size_t posA = 0;
    std::size_t posB = 0;
    while (posA < a.size() && posB < b.size()) {
        const Character left = Decode(*rules_, a, posA, stateA);
        const Character right = Decode(*rules_, b, posB, stateB);
        if (left.code != right.code)
            return false;
        posA += left.length;
        posB += right.length;
    }
    return posA == a.size() && posB == b.size();
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    const auto shared = Rules();
    const CaseRules& rules = *shared;
    return MatchesFolded(rules, a, FoldedCodes(rules, b));
}

std::ptrdiff_t FindIgnoringCase(const EntryList& texts, std::string_view text) {
    // Each side is read on its own, so text's characters are the same against every candidate.
    const auto shared = Rules();
    const CaseRules& rules = *shared;
    const std::vector<wint_t> wanted = FoldedCodes(rules, text);
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (MatchesFolded(rules, texts[i], wanted))
            return static_cast<std::ptrdiff_t>(i);
    return -1;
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
    const auto shared = Rules();
    const CaseRules& rules = *shared;
    const std::size_t begin = indexed_;
    const std::size_t count = texts.size() - begin;
    // Decoding the texts is most of the work, and each text's hash is its own: the texts are
    // hashed in pieces, then each part of the table takes its hashes in the list's order.
    const auto hashes = std::make_unique_for_overwrite<std::uint32_t[]>(count);
    ForEachPiece(count, MinPiece, [&](std::size_t, std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            hashes[i] = FoldedHash(rules, texts[begin + i]);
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
    const auto shared = Rules();
    const CaseRules& rules = *shared;
    const std::vector<wint_t> wanted = FoldedCodes(rules, text);
    const std::uint32_t hash = FoldedHash(rules, text);
    const std::size_t partSize = capacity_ / Parts;
    const Slot* table = slots_.get() + PartOf(hash) * partSize;
    for (std::size_t at = hash & (partSize - 1); table[at].positionPlusOne != 0;
         at = (at + 1) & (partSize - 1)) {
        if (table[at].hash != hash)
            continue;
        const std::size_t position = table[at].positionPlusOne - 1;
        if (MatchesFolded(rules, texts[position], wanted))
            return static_cast<std::ptrdiff_t>(position);
        // Another text of the same hash came first: the rare case the whole search answers.
        return FindIgnoringCase(texts, text);
    }
    return -1;
}

void ResetCaseRules() {
    CachedRules& cache = Cache();
    const std::lock_guard lock(cache.mutex);
    cache.rules.reset();
}

} // namespace keldora
