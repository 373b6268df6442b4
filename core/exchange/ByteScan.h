// Whether a name holds one of the few bytes that a file format quotes or escapes, told eight
// bytes at a time: writing a million people, the tests byte by byte (or by find_first_of, which
// asks memchr of the set for every byte) took a quarter of a CSV export's time.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace keldora {

namespace byte_scan {

inline constexpr std::uint64_t Ones = 0x0101010101010101U;
inline constexpr std::uint64_t Highs = 0x8080808080808080U;

// The top bit of each byte of word that is below 0x20 (when Controls) or one of Bytes; at least
// the lowest such byte is marked, and none is when there is none.
inline std::uint64_t Zeroes(std::uint64_t bits) { // the top bit of each zero byte, and others
    return (bits - Ones) & ~bits;
}

template <bool Controls, char... Bytes>
[[gnu::always_inline]] inline std::uint64_t Marked(std::uint64_t word) {
    std::uint64_t marked = (Zeroes(word ^ (Ones * static_cast<unsigned char>(Bytes))) | ... | 0);
    if constexpr (Controls)
        marked |= (word - Ones * 0x20) & ~word;
    return marked & Highs;
}

inline std::uint64_t Word(const char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

} // namespace byte_scan

// Whether text holds a byte below 0x20 (when Controls) or one of Bytes.
template <bool Controls, char... Bytes> inline bool HoldsAny(std::string_view text) {
    using namespace byte_scan;
    static_assert(((Bytes != 'A') && ...), "a short text is filled up with 'A'");
    if (text.size() < 8) {
        char filled[8] = {'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A'};
        if (!text.empty())
            std::memcpy(filled, text.data(), text.size());
        return Marked<Controls, Bytes...>(Word(filled)) != 0;
    }
    std::uint64_t marked = 0;
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8)
        marked |= Marked<Controls, Bytes...>(Word(text.data() + at));
    // The last bytes in a word that overlaps the one before.
    if (at < text.size())
        marked |= Marked<Controls, Bytes...>(Word(text.data() + text.size() - 8));
    return marked != 0;
}

} // namespace keldora
