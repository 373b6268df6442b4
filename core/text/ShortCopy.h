// Short texts copied by a few moves that may overlap: names and cells are mostly shorter than 32
// bytes, where a call of memcpy cost a long output as much as the rest of a short cell's work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace keldora {

namespace short_copy {
// count bytes (at least a Word's) as the first and the last Word of them, both read first.
template <typename Word>
[[gnu::always_inline]] inline void CopyEnds(char* to, const char* from, std::size_t count) {
    Word head;
    Word tail;
    std::memcpy(&head, from, sizeof head);
    std::memcpy(&tail, from + count - sizeof tail, sizeof tail);
    std::memcpy(to, &head, sizeof head);
    std::memcpy(to + count - sizeof tail, &tail, sizeof tail);
}
} // namespace short_copy

// Copies count bytes from from to to, reading and writing none past them.
[[gnu::always_inline]] inline void CopyShort(char* to, const char* from, std::size_t count) {
    if (count >= 16) {
        std::size_t at = 0;
        for (; at + 16 < count; at += 16)
            std::memcpy(to + at, from + at, 16);
        std::memcpy(to + count - 16, from + count - 16, 16);
    } else if (count >= 8) {
        short_copy::CopyEnds<std::uint64_t>(to, from, count);
    } else if (count >= 4) {
        short_copy::CopyEnds<std::uint32_t>(to, from, count);
    } else if (count > 0) {
        to[0] = from[0];
        to[count / 2] = from[count / 2];
        to[count - 1] = from[count - 1];
    }
}

} // namespace keldora
