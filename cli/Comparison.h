// One person compared with another: the day offset and the percentage of each cycle.
#pragma once

#include "Compatibility.h"
#include "Table.h"

#include <array>
#include <cstdint>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

namespace keldora::cli {

struct Comparison {
    std::int64_t offset = 0;                            // other minus main, in days
    std::array<std::int32_t, CycleCount> percentages{}; // by Cycle

    std::int32_t Percentage(Cycle cycle) const {
        return percentages[static_cast<std::size_t>(cycle)];
    }
    // The percentages added: orders like the mean, without rounding.
    std::int32_t Sum() const { return std::accumulate(percentages.begin(), percentages.end(), 0); }
    double Mean() const { return Sum() / static_cast<double>(CycleCount); }
};

Comparison Compare(DateValue main, DateValue other);
// The comparison of two days offset days apart (other minus main).
Comparison CompareAtOffset(std::int64_t offset);

// "physical", "emotional", "intellectual": the names the options and the JSON fields use.
std::string_view CycleName(Cycle cycle);
// "Physical", "Emotional", "Intellectual", as a table's header shows them, translated.
std::string CycleTitle(Cycle cycle);

class JsonLine;

// The fields offset, physical, emotional, intellectual and mean, in this order.
void WriteComparison(JsonLine& line, const Comparison& comparison);

// The mean as a table shows it: rounded to one decimal, with a decimal point in every locale.
std::string MeanText(const Comparison& comparison);

// The same text, held for as long as the object lives: a long table writes one a row.
class MeanChars {
public:
    explicit MeanChars(const Comparison& comparison);
    std::string_view View() const { return {text_, size_}; }

private:
    char text_[16];
    std::size_t size_ = 0;
};

// The columns of a table of comparisons, each row a person: Name, Date, Offset, the three
// cycles and Mean.
std::vector<Column> ComparisonColumns();

} // namespace keldora::cli
