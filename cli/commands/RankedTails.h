// What a ranked row shows after the name (its date, offset, each cycle's percentage and the mean)
// follows from its offset alone, and a long list of people born over some decades has only a few
// ten thousand offsets: those cells are made once an offset and copied into each row of it.
#pragma once

#include "Parallel.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace keldora::cli {

class RankedTails {
public:
    // Offsets a ranking makes cells for at most, around offset 0 (179 years either way of the
    // person ranked against; a date beyond that is made in its row, as without them): at most
    // 17 MB of cells, for a list whose dates lie that far apart.
    static constexpr std::int32_t MaxOffset = 1 << 16;

    RankedTails() = default; // none: every row makes its own

    // The cells of each offset from lowest to highest that lies within MaxOffset, each at most
    // stride bytes (a longer one is left to its row), when rows, the rows to be shown, are at
    // least twice as many as those offsets; else none. Made on several threads, each by a maker of
    // its own, makerFor(text), whose maker(offset) appends an offset's cells to text.
    template <class MakerFor>
    RankedTails(std::int32_t lowest, std::int32_t highest, std::size_t rows, std::size_t stride,
                const MakerFor& makerFor) {
        lowest = std::max(lowest, -MaxOffset);
        highest = std::min(highest, MaxOffset);
        if (lowest > highest || stride > MaxStride)
            return;
        const auto count = static_cast<std::size_t>(highest - lowest) + 1;
        // Making an offset's cells costs about what writing them into a row does.
        if (rows < 2 * count)
            return;
        lowest_ = lowest;
        count_ = count;
        stride_ = stride;
        texts_.reset(new char[count * stride]);
        sizes_.reset(new std::uint8_t[count]);
        ForEachPiece(count, 1024, [&](std::size_t, std::size_t begin, std::size_t end) {
            std::string text;
            auto maker = makerFor(text);
            for (std::size_t slot = begin; slot < end; ++slot) {
                text.clear();
                maker(lowest_ + static_cast<std::int32_t>(slot));
                const bool fits = text.size() <= stride_;
                if (fits && !text.empty())
                    std::memcpy(texts_.get() + slot * stride_, text.data(), text.size());
                sizes_[slot] = static_cast<std::uint8_t>(fits ? text.size() : 0);
            }
        });
    }

    // The cells made for offset, or an empty text when they are not: the row makes them itself.
    std::string_view At(std::int32_t offset) const {
        const std::size_t slot = Slot(offset);
        if (slot >= count_)
            return {};
        return {texts_.get() + slot * stride_, sizes_[slot]};
    }

    // Asks for the cells of a row some rows ahead, as for its name. (Always inlined: GCC takes a
    // function that only prefetches for one without effects, and drops its calls.)
    [[gnu::always_inline]] void Prefetch(std::int32_t offset) const {
        if (const std::size_t slot = Slot(offset); slot < count_)
            __builtin_prefetch(texts_.get() + slot * stride_);
    }

private:
    static constexpr std::size_t MaxStride = UINT8_MAX;

    // From 0 for lowest_; any offset below it wraps to beyond count_.
    std::size_t Slot(std::int32_t offset) const {
        return static_cast<std::size_t>(static_cast<std::int64_t>(offset) - lowest_);
    }

    std::int32_t lowest_ = 0;
    std::size_t count_ = 0;
    std::size_t stride_ = 0;
    std::unique_ptr<char[]> texts_;
    std::unique_ptr<std::uint8_t[]> sizes_;
};

} // namespace keldora::cli
