// Decimal digits made in machine words rather than a byte at a time: long outputs write a few
// numbers a row, and reading back bytes stored one at a time stalls the processor.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace keldora::decimal {

// 10^0 to 10^19.
inline constexpr std::array<std::uint64_t, 20> PowersOfTen = [] {
    std::array<std::uint64_t, 20> powers{};
    std::uint64_t power = 1;
    for (std::uint64_t& each : powers) {
        each = power;
        power *= 10;
    }
    return powers;
}();

// The eight decimal digits of a number below 10^8 as bytes of 0 to 9, the first digit in the lowest
// byte (first in memory): each 32-bit half holds four digits, then each 16-bit quarter two, split
// by multiplications that are exact for such numbers, rather than a division for each digit.
inline std::uint64_t EightDigits(std::uint64_t number) {
    std::uint64_t digits = (number / 10000) | ((number % 10000) << 32);
    const std::uint64_t hundreds = ((digits * 10486) >> 20) & 0x0000007F0000007F;
    digits = hundreds | ((digits - hundreds * 100) << 16);
    const std::uint64_t tens = ((digits * 103) >> 10) & 0x000F000F000F000F;
    return tens | ((digits - tens * 10) << 8);
}

// Sixteen bytes at to, first then second, in one store: a reader that takes them back in words
// then waits for no store still pending.
inline void StoreSixteen(char* to, std::uint64_t first, std::uint64_t second) {
#if defined(__SSE2__)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                     _mm_set_epi64x(static_cast<long long>(second), static_cast<long long>(first)));
#else
    std::memcpy(to, &first, sizeof first);
    std::memcpy(to + sizeof first, &second, sizeof second);
#endif
}

} // namespace keldora::decimal
