// A day written as ISO 8601, YYYY-MM-DD, into a place of the caller's: long outputs write one a
// row, and a string made for each took a twentieth of a long list's time.
#pragma once

#include "DecimalWords.h"

#include <array>
#include <bit>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace keldora {

inline constexpr std::size_t IsoDateLength = 10;
inline constexpr std::size_t BasicIsoDateLength = 8;

namespace iso_date {
// The last two digits of number at to[0, 2), both at once from a table: a digit at a time took
// twice as long.
inline void PutPair(char* to, unsigned number) {
    static constexpr auto Pairs = [] {
        std::array<char, 200> pairs{};
        for (std::size_t i = 0; i < 100; ++i) {
            pairs[2 * i] = static_cast<char>('0' + i / 10);
            pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
        }
        return pairs;
    }();
    to[0] = Pairs[2 * (number % 100)];
    to[1] = Pairs[2 * (number % 100) + 1];
}

// The same two digits as the low bytes of a word, first digit lowest.
inline std::uint64_t PairWord(unsigned number) {
    char pair[2];
    PutPair(pair, number);
    return static_cast<unsigned char>(pair[0]) |
           (std::uint64_t{static_cast<unsigned char>(pair[1])} << 8);
}

// The day's digits (the last four of its year), separated by separator unless it is NUL, at to;
// returns where they end.
inline char* PutDate(std::chrono::year_month_day date, char* to, char separator) {
    const auto year = static_cast<unsigned>(static_cast<int>(date.year()));
    PutPair(to, year / 100);
    PutPair(to + 2, year);
    to += 4;
    if (separator != '\0')
        *to++ = separator;
    PutPair(to, static_cast<unsigned>(date.month()));
    to += 2;
    if (separator != '\0')
        *to++ = separator;
    PutPair(to, static_cast<unsigned>(date.day()));
    return to + 2;
}
} // namespace iso_date

// The day's YYYY-MM-DD (the last four digits of its year) at to[0, IsoDateLength).
inline void WriteIsoDate(std::chrono::year_month_day date, char* to) {
    iso_date::PutDate(date, to, '-');
}

// The day's YYYYMMDD (ISO 8601's basic form) at to[0, BasicIsoDateLength).
inline void WriteBasicIsoDate(std::chrono::year_month_day date, char* to) {
    iso_date::PutDate(date, to, '\0');
}

// The day's YYYY-MM-DD, held for as long as the object lives. Its bytes are made in registers and
// stored at once: a row's writer reads them straight back in words, and words over bytes stored
// one or two at a time wait until those stores are done (a tenth of a long list's time).
class IsoDateChars {
public:
    explicit IsoDateChars(std::chrono::year_month_day date) {
        static_assert(std::endian::native == std::endian::little, "the first byte is the lowest");
        const auto year = static_cast<unsigned>(static_cast<int>(date.year()));
        const std::uint64_t first =
            iso_date::PairWord(year / 100) | (iso_date::PairWord(year) << 16) |
            (std::uint64_t{'-'} << 32) |
            (iso_date::PairWord(static_cast<unsigned>(date.month())) << 40) |
            (std::uint64_t{'-'} << 56);
        const std::uint64_t last = iso_date::PairWord(static_cast<unsigned>(date.day()));
        decimal::StoreSixteen(text_, first, last);
    }
    std::string_view View() const { return {text_, IsoDateLength}; }

private:
    alignas(16) char text_[16];
};

} // namespace keldora
