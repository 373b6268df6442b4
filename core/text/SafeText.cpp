#include "SafeText.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>

namespace keldora {

namespace {

bool IsUnsafeCharacter(wchar_t c) {
    const auto code = static_cast<unsigned long>(c);
    return std::iswcntrl(static_cast<wint_t>(c)) || code < 0x20 || code == 0x7F ||
           (code >= 0x80 && code <= 0x9F) || (code >= 0x202A && code <= 0x202E) ||
           (code >= 0x2066 && code <= 0x2069);
}

bool IsUnsafeByte(unsigned char byte) {
    return byte < 0x20 || (byte >= 0x7F && byte <= 0x9F);
}

} // namespace

std::string SafeDisplayText(std::string_view text) {
    if (std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; }))
        return std::string(text);
    std::string safe;
    safe.reserve(text.size());
    std::mbstate_t state{};
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            safe += IsUnsafeByte(byte) ? '?' : text[i];
            ++i;
            continue;
        }
        wchar_t wide = 0;
        const std::size_t length = std::mbrtowc(&wide, text.data() + i, text.size() - i, &state);
        if (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2) ||
            length == 0) {
            state = std::mbstate_t{};
            safe += IsUnsafeByte(byte) ? '?' : text[i];
            ++i;
            continue;
        }
        if (IsUnsafeCharacter(wide))
            safe += '?';
        else
            safe.append(text.substr(i, length));
        i += length;
    }
    return safe;
}

std::string SafeDisplayLines(std::string_view text) {
    std::string safe;
    safe.reserve(text.size());
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        safe += SafeDisplayText(text.substr(start, end - start));
        if (end < text.size())
            safe += '\n';
        start = end + 1;
    }
    return safe;
}

} // namespace keldora
