#include "SafeText.h"

#include "Utf8.h"

#include <langinfo.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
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

// The length of the text's first run of bytes from ' ' to '~', eight bytes tested at once: most
// names and messages are such a run from end to end.
std::size_t PrintableAsciiRun(std::string_view text, std::size_t pos) {
    constexpr std::uint64_t EachByte = 0x0101010101010101;
    for (; pos + 8 <= text.size(); pos += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + pos, sizeof word);
        // Above 0x7F; below 0x20 (the subtraction borrows); 0x7F (the addition carries).
        if (((word | ((word - EachByte * 0x20) & ~word) | (word + EachByte)) & (EachByte * 0x80)) !=
            0)
            break;
    }
    while (pos < text.size() && static_cast<unsigned char>(text[pos] - 0x20) < 0x5F)
        ++pos;
    return pos;
}

bool LocaleIsUtf8() {
    return std::strcmp(::nl_langinfo(CODESET), "UTF-8") == 0;
}

// The locale's charset is UTF-8: each character is decoded here rather than by mbrtowc, which
// took a third of a long check's report, and the text is copied in runs between the characters
// it shows as '?'.
std::string SafeUtf8Text(std::string_view text, std::size_t pos) {
    std::string safe;
    safe.reserve(text.size());
    std::size_t kept = 0; // the bytes before it are in safe
    while ((pos = PrintableAsciiRun(text, pos)) < text.size()) {
        const auto byte = static_cast<unsigned char>(text[pos]);
        std::size_t length = 1;
        bool unsafe = true; // an ASCII byte outside the run is a control
        if (byte >= 0x80) {
            Utf8Char character = DecodeUtf8(text.substr(pos));
            if (character.length == 0) {
                // Not valid UTF-8, yet the C library takes some such sequences (past U+10FFFF)
                // as a character: what it reads is what the text shows.
                wchar_t wide = 0;
                std::mbstate_t state{};
                const std::size_t read =
                    std::mbrtowc(&wide, text.data() + pos, text.size() - pos, &state);
                if (read != static_cast<std::size_t>(-1) && read != static_cast<std::size_t>(-2) &&
                    read != 0)
                    character = {static_cast<char32_t>(wide), read};
            }
            if (character.length == 0) {
                unsafe = IsUnsafeByte(byte);
            } else {
                length = character.length;
                unsafe = IsUnsafeCharacter(static_cast<wchar_t>(character.code));
            }
        }
        if (unsafe) {
            safe.append(text.substr(kept, pos - kept));
            safe += '?';
            kept = pos + length;
        }
        pos += length;
    }
    safe.append(text.substr(kept));
    return safe;
}

} // namespace

std::string SafeDisplayText(std::string_view text) {
    const std::size_t plain = PrintableAsciiRun(text, 0);
    if (plain == text.size())
        return std::string(text);
    if (LocaleIsUtf8())
        return SafeUtf8Text(text, plain);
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
