// UTF-8, the one decoder: well-formed sequences only (no overlong forms, surrogates or code points
// past U+10FFFF). glibc's own decoder also takes sequences past U+10FFFF; whoever must agree with
// the locale's reading byte for byte (safe text) asks it for what this one refuses.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace keldora {

// The character at the start of text and its length in bytes; a length of 0 where text starts
// with a sequence that is not well-formed (or is empty).
struct Utf8Char {
    char32_t code = 0;
    std::size_t length = 0;
};
Utf8Char DecodeUtf8(std::string_view text);

// Whether the whole text is well-formed UTF-8.
bool IsValidUtf8(std::string_view text);

// IsValidUtf8 a byte at a time, for a loop that reads every byte of a text for a job of its own
// (a calendar's UID, written byte by byte): the state is Start before the first byte, and the text
// is well-formed when it Ended after the last.
namespace utf8_machine {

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

inline constexpr std::array<std::uint64_t, 256> Rows = [] {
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

inline constexpr std::uint64_t Start = Whole;

// The state is the low six bits; the shift by them is all that waits on the byte before.
inline std::uint64_t Step(std::uint64_t state, unsigned char byte) {
    return Rows[byte] >> (state & 63);
}

inline bool Ended(std::uint64_t state) {
    return (state & 63) == Whole;
}

} // namespace utf8_machine

// The text with each byte that is not part of a well-formed sequence replaced by U+FFFD.
std::string ValidUtf8(std::string_view bytes);

// code (at most U+10FFFF) appended to out in UTF-8.
void AppendUtf8(std::string& out, char32_t code);

} // namespace keldora
