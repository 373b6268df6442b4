// A day written as ISO 8601, YYYY-MM-DD, into a place of the caller's: long outputs write one a
// row, and a string made for each took a twentieth of a long list's time.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <string_view>

namespace keldora {

inline constexpr std::size_t IsoDateLength = 10;

// The day's YYYY-MM-DD (the last four digits of its year) at to[0, IsoDateLength), two digits at a
// time: a digit at a time took twice as long.
inline void WriteIsoDate(std::chrono::year_month_day date, char* to) {
    static constexpr auto Pairs = [] {
        std::array<char, 200> pairs{};
        for (std::size_t i = 0; i < 100; ++i) {
            pairs[2 * i] = static_cast<char>('0' + i / 10);
            pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
        }
        return pairs;
    }();
    const auto put = [&to](std::size_t at, unsigned number) {
        to[at] = Pairs[2 * (number % 100)];
        to[at + 1] = Pairs[2 * (number % 100) + 1];
    };
    const auto year = static_cast<unsigned>(static_cast<int>(date.year())) % 10000;
    put(0, year / 100);
    put(2, year);
    to[4] = '-';
    put(5, static_cast<unsigned>(date.month()));
    to[7] = '-';
    put(8, static_cast<unsigned>(date.day()));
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
