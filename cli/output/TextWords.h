// A text looked at eight bytes at a time: what the table and the JSON writer test each name and
// date text for, a million times over in a long list.
#pragma once

#include "DecimalWords.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace keldora::cli::words {

inline constexpr std::uint64_t EachByte = 0x0101010101010101;
inline constexpr std::uint64_t HighBits = EachByte * 0x80;

inline std::uint64_t Load(const char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// The last count (< 8) bytes from at, the bytes after them filler: two overlapping loads rather
// than one per byte (which took a tenth of a long table's time for the names' last bytes).
[[gnu::always_inline]] inline std::uint64_t LoadTail(const char* at, std::size_t count,
                                                     std::uint64_t filler) {
    std::uint64_t word = 0;
    if (count >= 4) {
        std::uint32_t low;
        std::uint32_t high;
        std::memcpy(&low, at, sizeof low);
        std::memcpy(&high, at + count - 4, sizeof high);
        word = low | (std::uint64_t{high} << (8 * (count - 4)));
    } else if (count > 0) {
        const auto byte = [&](std::size_t i) {
            return std::uint64_t{static_cast<unsigned char>(at[i])} << (8 * i);
        };
        word = byte(0) | byte(count / 2) | byte(count - 1);
    }
    return word | (filler & (~std::uint64_t{0} << (8 * count)));
}

// Calls look(word) for each eight bytes of text in order, the last word filled up with filler.
// Always inlined, so that look's state stays in registers.
template <class Look>
[[gnu::always_inline]] inline void EachWord(std::string_view text, std::uint64_t filler,
                                            Look&& look) {
    std::size_t pos = 0;
    for (; pos + 8 <= text.size(); pos += 8)
        look(Load(text.data() + pos));
    if (pos < text.size())
        look(LoadTail(text.data() + pos, text.size() - pos, filler));
}

#if defined(__SSE2__)
// The first sixteen bytes of count (at least one), filled up with filler; never a byte past the
// text is read.
[[gnu::always_inline]] inline __m128i LoadSixteen(const char* at, std::size_t count,
                                                  std::uint64_t filler) {
    if (count >= 16)
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    if (count >= 8)
        return _mm_set_epi64x(static_cast<long long>(LoadTail(at + 8, count - 8, filler)),
                              static_cast<long long>(Load(at)));
    return _mm_set_epi64x(static_cast<long long>(filler),
                          static_cast<long long>(LoadTail(at, count, filler)));
}
#endif

// The high bit of each byte below 0x20 (and maybe of bytes above such a one: only whether there
// is any counts), among bytes below 0x80.
inline std::uint64_t ControlBytes(std::uint64_t word) {
    return (word - EachByte * 0x20) & ~word & HighBits;
}

// The high bit of each byte equal to c (and maybe of bytes above such a one).
inline std::uint64_t BytesEqual(std::uint64_t word, unsigned char c) {
    const std::uint64_t x = word ^ (EachByte * c);
    return (x - EachByte) & ~x & HighBits;
}

// UTF-8 made of one- and two-byte characters only, each well-formed: every continuation byte
// after a lead byte from 0xC2 to 0xDF, and such a lead always followed by one. Words are looked
// at one after another, in order.
class TwoByteUtf8 {
public:
    void Look(std::uint64_t word) {
        const std::uint64_t continuation = word & ~(word << 1) & HighBits;
        const std::uint64_t lead = word & (word << 1) & HighBits;
        wrong_ |= continuation ^ ((lead << 8) | carried_);
        // A lead of three or four bytes (0xE0 and above), or an overlong 0xC0 or 0xC1.
        wrong_ |= lead & (word << 2);
        wrong_ |= lead & ~((word & (EachByte * 0x1E)) + EachByte * 0x7F);
        carried_ = lead >> 56;
    }
    bool Holds() const { return wrong_ == 0 && carried_ == 0; }

private:
    std::uint64_t wrong_ = 0;
    std::uint64_t carried_ = 0; // a lead byte that ended the word before
};

using decimal::EightDigits;

// The leading zeros of EightDigits, all but the last digit of 0.
inline unsigned LeadingZeroDigits(std::uint64_t digits) {
    return digits == 0 ? 7 : static_cast<unsigned>(std::countr_zero(digits)) / 8;
}

} // namespace keldora::cli::words
