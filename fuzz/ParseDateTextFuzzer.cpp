// Fuzzes ParseDateText: any text under any pattern, separator and current year either gives the
// day that the reading rules give, or fails with its one message. The input is
// "<pattern>\n<separator><current year in decimal>\n<text>".
#include "DateText.h"
#include "Errors.h"
#include "FuzzInput.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace {

using namespace keldora;
using fuzz::DayNumber;

enum class Order { DayMonthYear, MonthDayYear, YearMonthDay };

Order OrderOf(std::string_view pattern) {
    for (const char c : pattern) {
        switch (c | 0x20) {
        case 'd':
            return Order::DayMonthYear;
        case 'm':
            return Order::MonthDayYear;
        case 'y':
        case 'e':
            return Order::YearMonthDay;
        default:
            break;
        }
    }
    return Order::MonthDayYear;
}

// The reading rules written out step by step, as a second opinion on the core's reader.
std::optional<std::int64_t> ExpectedDay(std::string_view text, const ShortDateFormat& format,
                                        int currentYear) {
    std::size_t pos = 0;
    const auto blanks = [&] {
        while (pos < text.size() && text[pos] == ' ')
            ++pos;
    };
    const auto separator = [&] {
        if (pos < text.size() && text[pos] == format.separator) {
            ++pos;
            return true;
        }
        return false;
    };
    struct Number {
        int value = 0;
        int digits = 0;
    };
    const auto number = [&]() -> std::optional<Number> {
        blanks();
        Number n;
        while (pos < text.size() && n.value < 1000 && text[pos] >= '0' && text[pos] <= '9') {
            n.value = n.value * 10 + (text[pos++] - '0');
            ++n.digits;
        }
        return n.digits > 0 ? std::optional(n) : std::nullopt;
    };

    std::optional<Number> numbers[3];
    numbers[0] = number();
    if (!numbers[0])
        return std::nullopt;
    blanks();
    if (!separator())
        return std::nullopt;
    numbers[1] = number();
    if (!numbers[1])
        return std::nullopt;
    const std::size_t afterSecond = pos;
    blanks();
    if (separator()) {
        numbers[2] = number();
        if (!numbers[2])
            return std::nullopt;
    } else {
        pos = afterSecond;
    }
    blanks();
    separator();
    blanks();
    if (pos != text.size())
        return std::nullopt;

    const Order order = OrderOf(format.pattern);
    std::int64_t y = currentYear;
    int m = 0, d = 0;
    if (numbers[2]) {
        Number year;
        if (order == Order::DayMonthYear)
            d = numbers[0]->value, m = numbers[1]->value, year = *numbers[2];
        else if (order == Order::MonthDayYear)
            m = numbers[0]->value, d = numbers[1]->value, year = *numbers[2];
        else
            year = *numbers[0], m = numbers[1]->value, d = numbers[2]->value;
        y = year.value;
        if (year.digits <= 2) {
            const int base = currentYear - 50;
            y += base / 100 * 100;
            if (y < base)
                y += 100;
        }
    } else if (order == Order::DayMonthYear) {
        d = numbers[0]->value, m = numbers[1]->value;
    } else {
        m = numbers[0]->value, d = numbers[1]->value;
    }
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 ||
        static_cast<unsigned>(d) > fuzz::DaysInMonth(y, static_cast<unsigned>(m)))
        return std::nullopt;
    return DayNumber(y, static_cast<unsigned>(m), static_cast<unsigned>(d));
}

// The current year: decimal digits up to the line end, else 2025; kept within 1 to 9999.
int TakeCurrentYear(std::string_view& input) {
    const std::string_view digits = fuzz::TakeLine(input);
    int year = 0;
    for (const char c : digits.substr(0, 4)) {
        if (c < '0' || c > '9')
            return 2025;
        year = year * 10 + (c - '0');
    }
    return year >= 1 ? year : 2025;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const ShortDateFormat format = fuzz::TakeFormat(input);
    const int currentYear = TakeCurrentYear(input);
    const std::string_view text = input;

    const std::optional<std::int64_t> expected = ExpectedDay(text, format, currentYear);
    std::optional<DateValue> value;
    try {
        value = ParseDateText(text, format, currentYear);
    } catch (const EConvertError& error) {
        // The message quotes the whole text unchanged; what() ends at a NUL, which no entry read
        // from a file and no argument can hold.
        const std::string message = "'" + std::string(text) + "' is not a valid date";
        if (error.what() != message.substr(0, message.find('\0')))
            std::abort();
    }
    if (value.has_value() != expected.has_value())
        std::abort();
    if (!value)
        return 0;
    if (*value != static_cast<DateValue>(*expected))
        std::abort();

    // The day it read is written back by a numeric pattern of the same order and read again.
    if (format.separator < '0' || format.separator > '9') {
        ShortDateFormat numeric = format;
        switch (OrderOf(format.pattern)) {
        case Order::DayMonthYear:
            numeric.pattern = "dd/mm/yyyy";
            break;
        case Order::MonthDayYear:
            numeric.pattern = "mm/dd/yyyy";
            break;
        case Order::YearMonthDay:
            numeric.pattern = "yyyy/mm/dd";
            break;
        }
        const std::string written = FormatDateText(*value, numeric);
        if (format.separator != ' ' && ParseDateText(written, numeric, currentYear) != *value)
            std::abort();
    }
    return 0;
}
