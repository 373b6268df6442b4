// The locale's case-insensitive comparison of byte texts, as used to find a name.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <memory>
#include <string_view>
#include <vector>

namespace keldora {

// Whole texts equal without regard to letter case: characters decoded by the locale's charset
// (LC_CTYPE) compare by towlower; bytes that do not decode compare as bytes.
bool EqualIgnoringCase(std::string_view a, std::string_view b);

struct CaseRules;

// EqualIgnoringCase's rules taken from the locale once, for many comparisons on any threads:
// each plain call takes them under a lock, which a pass over a whole list cannot afford.
class CaseFolding {
public:
    CaseFolding();
    // The same for any two texts that are EqualIgnoringCase.
    std::uint32_t Hash(std::string_view text) const;
    bool Equal(std::string_view a, std::string_view b) const;
    // A text's lower-case characters, read once for any number of Matches: the same as Equal
    // for Matches(candidate, Fold(text)).
    std::vector<wint_t> Fold(std::string_view text) const;
    bool Matches(std::string_view candidate, const std::vector<wint_t>& folded) const;

private:
    std::shared_ptr<const CaseRules> rules_;
};

// Forgets the case rules taken from the locale; the next comparison takes them anew.
void ResetCaseRules();

} // namespace keldora
