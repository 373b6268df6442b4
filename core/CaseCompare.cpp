#include "CaseCompare.h"

#include <array>
#include <cwchar>
#include <cwctype>
#include <optional>
#include <string>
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

void ResetCaseRules() {
    CachedRules().reset();
}

} // namespace keldora
