/*
 * Takes list memory from plain operator new below hugeFrom bytes, and in aligned whole huge pages
 * from there on.
 */
#include "ListBuffer.h"

#include "HugePages.h"

#include <new>

namespace keldora {

std::pair<void*, std::size_t> AllocateListMemory(std::size_t bytes, std::size_t hugeFrom) {
    if (bytes < hugeFrom)
        return {::operator new(bytes), bytes};
    bytes = (bytes + HugePageSize - 1) / HugePageSize * HugePageSize;
    void* const memory = ::operator new (bytes, std::align_val_t{HugePageSize});
    AdviseHugePages(memory, bytes);
    return {memory, bytes};
}

// Rounding up only raises sizes already at hugeFrom or more, so the size handed out picks the same
// branch here.
void FreeListMemory(void* memory, std::size_t bytes, std::size_t hugeFrom) noexcept {
    // Unsized: not every compiler declares the sized forms by default.
    if (bytes < hugeFrom)
        ::operator delete(memory);
    else
        ::operator delete (memory, std::align_val_t{HugePageSize});
}

} // namespace keldora
