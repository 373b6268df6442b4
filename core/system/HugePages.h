// Advice to the kernel for the large buffers of a long list.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace keldora {

// Asks for huge pages behind the whole 2 MiB pages inside [start, start + size), before they are
// first touched: a buffer of a million entries then takes a few dozen page faults instead of one
// per 4 KiB, and on a virtual machine each of those costs about 3 µs. Only advice: where the
// kernel does not follow it, nothing changes.
inline void AdviseHugePages(void* start, std::size_t size) {
    constexpr std::uintptr_t HugePage = 2 * 1024 * 1024;
    const auto begin = (reinterpret_cast<std::uintptr_t>(start) + HugePage - 1) & ~(HugePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(start) + size) & ~(HugePage - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

} // namespace keldora
