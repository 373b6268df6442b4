// The locale's case-insensitive comparison of byte texts, as used to find a name.
#pragma once

#include "EntryList.h"

#include <cstddef>
#include <string_view>

namespace keldora {

// Whole texts equal without regard to letter case: characters decoded by the locale's charset
// (LC_CTYPE) compare by towlower; bytes that do not decode compare as bytes.
bool EqualIgnoringCase(std::string_view a, std::string_view b);

// Position of the first of texts that is EqualIgnoringCase to text, -1 when there is none. Reads
// text once for the whole search, which a lookup on every keystroke in a long list needs.
std::ptrdiff_t FindIgnoringCase(const EntryList& texts, std::string_view text);

// Forgets the case rules taken from the locale; the next comparison takes them anew.
void ResetCaseRules();

} // namespace keldora
