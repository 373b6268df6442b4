#include "Utf8.h"

#include <array>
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

namespace {

// The well-formed sequences that DecodeUtf8 takes, as a machine of nine states that reads a byte
// at a time without a branch: each state is the shift of its six bits in a byte's row, and the
// row's six bits there are the next state. A branch or two per character, as the decoder takes,
// mispredicted on names of mixed scripts and took a sixth of exporting a long list.
enum Utf8State : unsigned {
    Whole = 0,      // between characters
    Broken = 6,     // not UTF-8, whatever follows
    LastOne = 12,   // one more continuation byte
    LastTwo = 18,   // two more
    AfterE0 = 24,   // A0..BF (shorter forms are overlong), then one more
    AfterED = 30,   // 80..9F (not a surrogate), then one more
    LastThree = 36, // three more
    AfterF0 = 42,   // 90..BF (shorter forms are overlong), then two more
    AfterF4 = 48,   // 80..8F (not past U+10FFFF), then two more
};

constexpr std::array<std::uint64_t, 256> Utf8Rows = [] {
    std::array<std::uint64_t, 256> rows{};
    const auto go = [&rows](unsigned first, unsigned last, Utf8State from, Utf8State to) {
        for (unsigned byte = first; byte <= last; ++byte) {
            rows[byte] &= ~(std::uint64_t{63} << from);
            rows[byte] |= std::uint64_t{to} << from;
        }
    };
    for (std::uint64_t& row : rows) // every state breaks on a byte it does not take
        for (unsigned state = 0; state <= AfterF4; state += 6)
            row |= std::uint64_t{Broken} << state;
    go(0x00, 0x7F, Whole, Whole);
    go(0xC2, 0xDF, Whole, LastOne);
    go(0xE0, 0xE0, Whole, AfterE0);
    go(0xE1, 0xEC, Whole, LastTwo);
    go(0xED, 0xED, Whole, AfterED);
    go(0xEE, 0xEF, Whole, LastTwo);
    go(0xF0, 0xF0, Whole, AfterF0);
    go(0xF1, 0xF3, Whole, LastThree);
    go(0xF4, 0xF4, Whole, AfterF4);
    go(0x80, 0xBF, LastOne, Whole);
    go(0x80, 0xBF, LastTwo, LastOne);
    go(0xA0, 0xBF, AfterE0, LastOne);
    go(0x80, 0x9F, AfterED, LastOne);
    go(0x80, 0xBF, LastThree, LastTwo);
    go(0x90, 0xBF, AfterF0, LastTwo);
    go(0x80, 0x8F, AfterF4, LastTwo);
    return rows;
}();

} // namespace

bool IsValidUtf8(std::string_view text) {
    const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
    // Most texts are ASCII, told eight bytes at a time.
    std::uint64_t high = 0;
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + at, sizeof word);
        high |= word;
    }
    for (std::size_t i = at; i < text.size(); ++i)
        high |= bytes[i];
    if ((high & 0x8080808080808080U) == 0)
        return true;
    // The state is the low six bits; the shift by them is all that waits on the byte before.
    std::uint64_t state = Whole;
    for (std::size_t i = 0; i < text.size(); ++i)
        state = Utf8Rows[bytes[i]] >> (state & 63);
    return (state & 63) == Whole;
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
