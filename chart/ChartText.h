// The chart's own words in the language of LC_MESSAGES.
#pragma once

#include "Translate.h"

#include <QString>

#include <cwchar>
#include <string>

namespace keldora {

// gettext gives the translation in the character set of LC_CTYPE, which Qt does not decode by
// itself unless it is UTF-8: the C library that encoded it decodes it. A text that does not
// decode stays in English.
inline QString ChartText(const char* text) {
    const char* translated = Translate(text);
    std::mbstate_t state{};
    const char* in = translated;
    const std::size_t length = std::mbsrtowcs(nullptr, &in, 0, &state);
    if (length == static_cast<std::size_t>(-1))
        return QString::fromUtf8(text);
    std::wstring wide(length, L'\0');
    in = translated;
    state = {};
    std::mbsrtowcs(wide.data(), &in, length + 1, &state);
    return QString::fromStdWString(wide);
}

} // namespace keldora
