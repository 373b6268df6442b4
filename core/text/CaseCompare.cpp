#include "CaseCompare.h"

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

// A hash of text's lower-case codes, as FoldedCodes would give them, without keeping them. Each
// code waits only for the multiplication before it; the bits are stirred once, at the end
// (stirring after each code was a tenth of check's hashing of a million names; their hashes came
// out as distinct without it).
std::uint32_t FoldedHash(const CaseRules& rules, std::string_view text) {
    std::uint64_t hash = 0x9E3779B97F4A7C15;
    std::mbstate_t state{};
    for (std::size_t pos = 0; pos < text.size();) {
        const Character character = Decode(rules, text, pos, state);
        hash = (hash ^ character.code) * 0x100000001B3;
        pos += character.length;
    }
    hash ^= hash >> 29;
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

std::vector<wint_t> CaseFolding::Fold(std::string_view text) const {
    return FoldedCodes(*rules_, text);
}

bool CaseFolding::Matches(std::string_view candidate, const std::vector<wint_t>& folded) const {
    return MatchesFolded(*rules_, candidate, folded);
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    const auto shared = Rules();
    const CaseRules& rules = *shared;
    return MatchesFolded(rules, a, FoldedCodes(rules, b));
}

void ResetCaseRules() {
    CachedRules& cache = Cache();
    const std::lock_guard lock(cache.mutex);
    cache.rules.reset();
}

} // namespace keldora
