// A day written as ISO 8601, YYYY-MM-DD, into a place of the caller's: long outputs write one a
// row, and a string made for each took a twentieth of a long list's time.
#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>

namespace keldora {

inline constexpr std::size_t IsoDateLength = 10;

// The day's YYYY-MM-DD (the last four digits of its year) at to[0, IsoDateLength).
inline void WriteIsoDate(std::chrono::year_month_day date, char* to) {
    const auto put = [&to](std::size_t end, std::size_t width, unsigned number) {
        for (std::size_t i = end; i > end - width; number /= 10)
            to[--i] = static_cast<char>('0' + number % 10);
    };
    put(4, 4, static_cast<unsigned>(static_cast<int>(date.year())));
    to[4] = '-';
    put(7, 2, static_cast<unsigned>(date.month()));
    to[7] = '-';
    put(10, 2, static_cast<unsigned>(date.day()));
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
