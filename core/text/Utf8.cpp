#include "Utf8.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace keldora {

Utf8Char DecodeUtf8(std::string_view text) {
    if (text.empty())
        return {};
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned lead = byte(0);
    if (lead < 0x80)
        return {lead, 1};
    std::size_t length = 0;
    unsigned low = 0x80, high = 0xBF; // the range of the second byte
    char32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;  // shorter forms are overlong
        high = lead == 0xED ? 0x9F : 0xBF; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF; // past U+10FFFF
    } else {
        return {};
    }
    if (text.size() < length)
        return {};
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned next = byte(i);
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF))
            return {};
        code = (code << 6) | (next & 0x3F);
    }
    return {code, length};
}

bool IsValidUtf8(std::string_view text) {
    const auto* at = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = at + text.size();
    while (at != end) {
        // Eight ASCII bytes at a time, then one; the sequences that most names hold (two bytes:
        // Latin, Greek, Cyrillic; three: most of the rest) told here. A byte at a time through
        // the decoder this took a sixth of exporting a long list.
        if (end - at >= 8) {
            std::uint64_t word;
            std::memcpy(&word, at, sizeof word);
            if ((word & 0x8080808080808080U) == 0) {
                at += 8;
                continue;
            }
            // Four two-byte characters: each lead 110xxxxx but C0 or C1 (which would be overlong),
            // each second byte 10xxxxxx. A lead is the lower byte of its pair in the word.
            if constexpr (std::endian::native == std::endian::little) {
                if ((word & 0xC0E0C0E0C0E0C0E0U) == 0x80C080C080C080C0U &&
                    (((word & 0x001E001E001E001EU) + 0x007F007F007F007FU) & 0x0080008000800080U) ==
                        0x0080008000800080U) {
                    at += 8;
                    continue;
                }
            }
        }
        const unsigned lead = *at;
        if (lead < 0x80) {
            ++at;
            continue;
        }
        const std::ptrdiff_t left = end - at;
        if (lead >= 0xC2 && lead <= 0xDF && left >= 2 && (at[1] & 0xC0) == 0x80) {
            at += 2;
            continue;
        }
        if (lead >= 0xE1 && lead <= 0xEF && lead != 0xED && left >= 3 && (at[1] & 0xC0) == 0x80 &&
            (at[2] & 0xC0) == 0x80) {
            at += 3;
            continue;
        }
        const std::size_t length = DecodeUtf8(std::string_view(reinterpret_cast<const char*>(at),
                                                               static_cast<std::size_t>(left)))
                                       .length;
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

std::string ValidUtf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = DecodeUtf8(bytes.substr(at)).length;
        if (length > 0) {
            text.append(bytes.substr(at, length));
            at += length;
        } else {
            text += "\xEF\xBF\xBD";
            ++at;
        }
    }
    return text;
}

void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

} // namespace keldora
