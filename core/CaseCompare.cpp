#include "CaseCompare.h"

#include "HugePages.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cwchar>
#include <cwctype>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace keldora {

namespace {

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

std::optional<CaseRules>& CachedRules() {
    static std::optional<CaseRules> rules;
    return rules;
}

const CaseRules& Rules() {
    auto& rules = CachedRules();
    if (!rules) {
        CaseRules fresh;
        for (int byte = 0; byte < 128; ++byte) {
            const char c = static_cast<char>(byte);
            std::mbstate_t state{};
            wchar_t wide = 0;
            const std::size_t length = std::mbrtowc(&wide, &c, 1, &state);
            if (length > 1 || static_cast<int>(wide) != byte)
                fresh.asciiDecodesToItself = false;
            fresh.lower[static_cast<std::size_t>(byte)] = std::towlower(static_cast<wint_t>(byte));
        }
        for (unsigned code = 0x80; code < 0x800 && fresh.twoByteUtf8; ++code) {
            const char bytes[2]{static_cast<char>(0xC0 | (code >> 6)),
                                static_cast<char>(0x80 | (code & 0x3F))};
            std::mbstate_t state{};
            wchar_t wide = 0;
            if (std::mbrtowc(&wide, bytes, 2, &state) != 2 || static_cast<unsigned>(wide) != code)
                fresh.twoByteUtf8 = false;
            fresh.lower[code] = std::towlower(static_cast<wint_t>(code));
        }
        rules = fresh;
    }
    return *rules;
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

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    const CaseRules& rules = Rules();
    return MatchesFolded(rules, a, FoldedCodes(rules, b));
}

std::ptrdiff_t FindIgnoringCase(const EntryList& texts, std::string_view text) {
    // Each side is read on its own, so text's characters are the same against every candidate.
    const CaseRules& rules = Rules();
    const std::vector<wint_t> wanted = FoldedCodes(rules, text);
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (MatchesFolded(rules, texts[i], wanted))
            return static_cast<std::ptrdiff_t>(i);
    return -1;
}

namespace {
constexpr std::size_t MaxIndexed = std::size_t{1} << 30;
} // namespace

void FoldedIndex::Clear() {
    slots_ = {};
    indexed_ = 0;
}

void FoldedIndex::Grow(const EntryList& texts) {
    // Room for every entry at most half full, so that probes stay short.
    std::size_t capacity = slots_.empty() ? 1024 : slots_.size();
    while (capacity < 2 * texts.size())
        capacity *= 2;
    if (capacity == slots_.size())
        return;
    std::vector<Slot> old = std::exchange(slots_, {});
    slots_.reserve(capacity);
    AdviseHugePages(slots_.data(), capacity * sizeof(Slot));
    slots_.resize(capacity);
    const std::size_t mask = capacity - 1;
    for (const Slot& slot : old) {
        if (slot.positionPlusOne == 0)
            continue;
        std::size_t at = slot.hash & mask;
        while (slots_[at].positionPlusOne != 0)
            at = (at + 1) & mask;
        slots_[at] = slot;
    }
}

void FoldedIndex::Take(std::uint32_t hash, std::uint32_t position) {
    // Only the first text of each hash is kept, unread again: equal texts have equal hashes, and
    // a later text whose hash only happens to be the same is found by the whole search.
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = hash & mask;
    for (; slots_[at].positionPlusOne != 0; at = (at + 1) & mask)
        if (slots_[at].hash == hash)
            return;
    slots_[at] = {hash, position + 1};
}

void FoldedIndex::TakeAppended(const EntryList& texts) {
    Grow(texts);
    // The slots of a long list lie all over memory: a batch of them is asked for ahead of its
    // texts taken in, which more than halved the time to index a million names.
    constexpr std::size_t Batch = 32;
    std::array<std::uint32_t, Batch> hashes{};
    const CaseRules& rules = Rules();
    const std::size_t mask = slots_.size() - 1;
    while (indexed_ < texts.size()) {
        const std::size_t count = std::min(Batch, texts.size() - indexed_);
        for (std::size_t i = 0; i < count; ++i) {
            hashes[i] = FoldedHash(rules, texts[indexed_ + i]);
            __builtin_prefetch(&slots_[hashes[i] & mask]);
        }
        for (std::size_t i = 0; i < count; ++i)
            Take(hashes[i], static_cast<std::uint32_t>(indexed_ + i));
        indexed_ += count;
    }
}

std::ptrdiff_t FoldedIndex::Find(const EntryList& texts, std::string_view text) {
    // Positions and hashes are 32 bits and the table at most half full: a list of more than a
    // thousand million entries is searched whole.
    if (texts.size() > MaxIndexed)
        return FindIgnoringCase(texts, text);
    if (texts.size() < indexed_)
        Clear(); // the list lost entries: it is another list now
    if (indexed_ < texts.size())
        TakeAppended(texts);
    if (slots_.empty())
        return -1;
    const CaseRules& rules = Rules();
    const std::vector<wint_t> wanted = FoldedCodes(rules, text);
    const std::uint32_t hash = FoldedHash(rules, text);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask; slots_[at].positionPlusOne != 0; at = (at + 1) & mask) {
        if (slots_[at].hash != hash)
            continue;
        const std::size_t position = slots_[at].positionPlusOne - 1;
        if (MatchesFolded(rules, texts[position], wanted))
            return static_cast<std::ptrdiff_t>(position);
        // Another text of the same hash came first: the rare case the whole search answers.
        return FindIgnoringCase(texts, text);
    }
    return -1;
}

void ResetCaseRules() {
    CachedRules().reset();
}

} // namespace keldora
