#include "Comparison.h"

#include "IsoDate.h"
#include "JsonLines.h"
#include "Translate.h"

#include <atomic>
#include <charconv>
#include <utility>

namespace keldora::cli {

namespace {

// Each cycle's percentage repeats with a period of whole days (a cycle's length is period / scale
// days) and is the same for an offset and its negative, and the core's
// percentages are those of exact arithmetic. So the percentage of an offset is that of its
// remainder, and a long list needs the core's calculation once per remainder at most: it is
// slow, at extended precision, against a lookup. Each cycle's known percentages by remainder: 0
// for one not yet computed, else the percentage's byte plus one. Zero-filled before the program
// starts, so that no call asks whether the table is made yet (a function's own table did, for each
// cycle: a third of comparing an offset).
template <Cycle cycle, std::int64_t period>
constinit std::array<std::atomic<std::uint8_t>, static_cast<std::size_t>(period)>
    KnownPercentages{};

// The period is a constant so that the remainder takes a multiplication, not a division.
// A long list is compared in pieces on several threads at once: two that compute the same
// remainder at once store the same percentage.
template <Cycle cycle, std::int64_t period>
std::int32_t PercentageByRemainder(std::int64_t offset) {
    const std::uint64_t distance =
        offset < 0 ? 0 - static_cast<std::uint64_t>(offset) : static_cast<std::uint64_t>(offset);
    const std::uint64_t remainder = distance % static_cast<std::uint64_t>(period);
    std::atomic<std::uint8_t>& slot = KnownPercentages<cycle, period>[remainder];
    if (const std::uint8_t known = slot.load(std::memory_order_relaxed); known != 0)
        return static_cast<std::int8_t>(known - 1);
    const auto percentage =
        static_cast<std::int8_t>(CompatibilityPercentage(static_cast<double>(remainder), cycle));
    slot.store(static_cast<std::uint8_t>(static_cast<std::uint8_t>(percentage) + 1),
               std::memory_order_relaxed);
    return percentage;
}

} // namespace

Comparison Compare(DateValue main, DateValue other) {
    return CompareAtOffset(DayOffset(main, other));
}

Comparison CompareAtOffset(std::int64_t offset) {
    Comparison comparison;
    comparison.offset = offset;
    [&]<std::size_t... i>(std::index_sequence<i...>) {
        ((comparison.percentages[i] =
              PercentageByRemainder<CycleTable[i].cycle, CycleTable[i].period>(comparison.offset)),
         ...);
    }
    (std::make_index_sequence<CycleCount>());
    return comparison;
}

std::string_view CycleName(Cycle cycle) {
    return DefinitionOf(cycle).key;
}

std::string CycleTitle(Cycle cycle) {
    // The titles are literals, each ended by its NUL.
    return _(DefinitionOf(cycle).title.data());
}

void WriteComparison(JsonLine& line, const Comparison& comparison) {
    // The cycles' keys made once: rank --json writes them for every person.
    static const auto keys = []<std::size_t... i>(std::index_sequence<i...>) {
        return std::array<JsonKey, CycleCount>{JsonKey(CycleName(AllCycles[i]))...};
    }
    (std::make_index_sequence<CycleCount>());
    line.Integer("offset", comparison.offset);
    for (std::size_t i = 0; i < CycleCount; ++i)
        line.Integer(keys[i], comparison.Percentage(AllCycles[i]));
    line.Number("mean", comparison.Mean());
}

std::string MeanText(const Comparison& comparison) {
    return std::string(MeanChars(comparison).View());
}

MeanChars::MeanChars(const Comparison& comparison) {
    // The mean is a whole number of thirds: ten times it is never a whole number plus one half,
    // so rounding to tenths in integers gives what rounding the double would, at a fraction of
    // the cost over a long list.
    const std::int32_t tenths = (comparison.Sum() * 10 + 1) / 3;
    if (tenths >= 0 && tenths < 1000) { // every mean of percentages from 0 to 100
        const auto whole = static_cast<unsigned>(tenths / 10);
        if (whole >= 10) {
            iso_date::PutPair(text_, whole);
            size_ = 2;
        } else {
            text_[0] = static_cast<char>('0' + whole);
            size_ = 1;
        }
        text_[size_++] = '.';
        text_[size_++] = static_cast<char>('0' + tenths % 10);
        return;
    }
    const auto written = std::to_chars(text_, text_ + sizeof text_ - 2, tenths / 10);
    char* end = written.ptr;
    *end++ = '.';
    *end++ = static_cast<char>('0' + tenths % 10);
    size_ = static_cast<std::size_t>(end - text_);
}

std::vector<Column> ComparisonColumns() {
    return {{_("Name")},
            {_("Date")},
            {_("Offset"), Align::Right},
            {_("Physical"), Align::Right},
            {_("Emotional"), Align::Right},
            {_("Intellectual"), Align::Right},
            {_("Mean"), Align::Right}};
}

} // namespace keldora::cli
