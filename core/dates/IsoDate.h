// A day written as ISO 8601, YYYY-MM-DD, into a place of the caller's: long outputs write one a
// row, and a string made for each took a twentieth of a long list's time.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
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

// The day's YYYY-MM-DD, held for as long as the object lives.
class IsoDateChars {
public:
    explicit IsoDateChars(std::chrono::year_month_day date) { WriteIsoDate(date, text_); }
    std::string_view View() const { return {text_, IsoDateLength}; }

private:
    char text_[IsoDateLength];
};

} // namespace keldora
