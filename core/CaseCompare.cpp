#include "CaseCompare.h"

#include <cwchar>
#include <cwctype>
#include <optional>

namespace keldora {

namespace {

// What the locale does with the 128 ASCII bytes, taken once: a name lookup compares every entry
// of a long list on each keystroke, and most bytes of most names are ASCII.
struct CaseRules {
    bool asciiDecodesToItself = true;
    wint_t asciiLower[128]{};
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
            fresh.asciiLower[byte] = std::towlower(static_cast<wint_t>(byte));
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

Character Decode(std::string_view text, std::size_t pos, std::mbstate_t& state) {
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

} // namespace

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    const CaseRules& rules = Rules();
    std::mbstate_t stateA{};
    std::mbstate_t stateB{};
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const auto byteA = static_cast<unsigned char>(a[i]);
        const auto byteB = static_cast<unsigned char>(b[j]);
        if (rules.asciiDecodesToItself && byteA < 128 && byteB < 128) {
            if (rules.asciiLower[byteA] != rules.asciiLower[byteB])
                return false;
            ++i;
            ++j;
            continue;
        }
        const Character charA = Decode(a, i, stateA);
        const Character charB = Decode(b, j, stateB);
        if (charA.code != charB.code)
            return false;
        i += charA.length;
        j += charB.length;
    }
    return i == a.size() && j == b.size();
}

void ResetCaseRules() { CachedRules().reset(); }

} // namespace keldora
