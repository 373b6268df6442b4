// Advice to the kernel for the large buffers of a long list.
#pragma once

#include "Parallel.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace keldora {

inline constexpr std::size_t HugePageSize = 2 * 1024 * 1024;

// Asks for huge pages behind the whole 2 MiB pages inside [start, start + size), before they are
// first touched: a buffer of a million entries then takes a few dozen page faults instead of one
// per 4 KiB, and on a virtual machine each of those costs about 3 µs. Only advice: where the
// kernel does not follow it, nothing changes.
inline void AdviseHugePages(void* start, std::size_t size) {
    const auto begin =
        (reinterpret_cast<std::uintptr_t>(start) + HugePageSize - 1) & ~(HugePageSize - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(start) + size) & ~(HugePageSize - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// Gives advice for [start, start + size) in pieces of piece bytes (a multiple of 4 KiB) on
// several threads at once: the system takes advice that makes or drops pages under a lock that
// threads share, and each thread's pieces are then its own work. The bytes before start in its
// page belong to the same memory, and are advised with it.
inline void AdviseAtOnce(const void* start, std::size_t size, std::size_t piece, int advice) {
    const auto begin = reinterpret_cast<std::uintptr_t>(start) & ~std::uintptr_t{4095};
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(start) + size;
    ForEachPiece((end - begin + piece - 1) / piece, 1,
                 [&](std::size_t, std::size_t first, std::size_t last) {
                     const std::uintptr_t from = begin + first * piece;
                     const std::uintptr_t to = std::min(end, begin + last * piece);
                     ::madvise(reinterpret_cast<void*>(from), to - from, advice);
                 });
}

// Has the kernel make the pages of [start, start + size) at once, a few huge pages a thread,
// before threads that each write all over them start: a huge page is cleared by the thread that
// touches it first while every other thread that writes there waits (rank's order of a million
// people, 8 MB that fourteen threads fill in turn, was 1.13x slower in huge pages than in 4 KiB
// ones without this). Only advice: where the kernel cannot, the pages are made as they are
// touched.
inline void MakePagesAtOnce(void* start, std::size_t size) {
#ifdef MADV_POPULATE_WRITE
    AdviseAtOnce(start, size, HugePageSize, MADV_POPULATE_WRITE);
#else
    (void)start;
    (void)size;
#endif
}

} // namespace keldora
