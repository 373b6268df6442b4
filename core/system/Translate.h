// Texts shown to the user in the language of LC_MESSAGES, from the "keldora" gettext catalogue.
// Header-only, so that the chart, which links no core, translates its labels the same way.
#pragma once

#include <libintl.h>

#include <initializer_list>
#include <string>
#include <string_view>

namespace keldora {

inline constexpr const char* TextDomain = "keldora";

// The text in the language of LC_MESSAGES, or the text itself when no catalogue holds it. The
// result is in the locale's character set.
inline const char* Translate(const char* text) {
    return ::dgettext(TextDomain, text);
}

// The form of one or many for the count n, by the plural rule of the language.
inline const char* TranslatePlural(const char* one, const char* many, unsigned long n) {
    return ::dngettext(TextDomain, one, many, n);
}

// The pattern with each "%s" replaced by the next value and each "%N$s" by the N-th (from 1),
// "%%" by "%", so that a translation may put the values in another order. The values are only
// inserted, never read as patterns; a directive without a value is left as it stands.
std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> values);

} // namespace keldora

// The marks xgettext looks for: _ translates where it stands, N_ only marks a text that is
// translated later (a table of constants).
#define _(text) ::keldora::Translate(text)
#define N_(text) text
