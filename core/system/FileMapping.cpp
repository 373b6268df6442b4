#include "FileMapping.h"

#include "HugePages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <limits>

namespace keldora {

namespace {

// The live mappings, for a SIGBUS handler to tell a file cut short from any other fault. A
// command maps its two list files, and a save's check may map them again: eight is plenty.
struct Slot {
    std::atomic<std::uintptr_t> begin{0}; // 0: free; 1: being filled
    std::atomic<std::uintptr_t> end{0};
    char name[256]{};
};
constexpr std::uintptr_t Claimed = 1;
std::array<Slot, 8> slots;

int ClaimSlot(std::string_view fileName) {
    for (std::size_t i = 0; i < slots.size(); ++i) {
        std::uintptr_t free = 0;
        if (!slots[i].begin.compare_exchange_strong(free, Claimed))
            continue;
        const std::size_t length = std::min(fileName.size(), sizeof slots[i].name - 1);
        std::memcpy(slots[i].name, fileName.data(), length);
        slots[i].name[length] = '\0';
        return static_cast<int>(i);
    }
    return -1;
}

// Drops this process's page entries of [begin, begin + size) in pieces on several threads: a
// long list's file mapped page by page (as the system maps what its cache holds in small pieces)
// has a hundred thousand entries, which unmapping it, or the process's end, took 12 ms to clear
// one after the other at ten million people. The system takes such a drop on several threads
// at once (3 to 4 ms, and the process then ended in 1 to 2 ms instead of 12 to 17); the unmapping
// after it has little left to do. Below 64 MB it gained nothing (a million people's names
// took the process's end half a millisecond). Nothing is read there any more: the
// file's bytes would be read again, and a page this process wrote would lose what it wrote.
void DropPagesAtOnce(std::uintptr_t begin, std::size_t size) noexcept {
    constexpr std::size_t Piece = 8 * HugePageSize;
    if (size < 4 * Piece)
        return;
    try {
        AdviseAtOnce(reinterpret_cast<const void*>(begin), size, Piece, MADV_DONTNEED);
    } catch (...) {
        // Only sooner: the unmapping clears them anyway.
    }
}

} // namespace

FileMapping FileMapping::Map(int fd, std::size_t size, std::size_t room,
                             std::string_view fileName) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    if (size == 0 || size > SIZE_MAX - room - 2 * page - HugePageSize)
        return {};
    const std::size_t filePages = (size + page - 1) / page * page;
    const std::size_t capacity = (size + room + page - 1) / page * page;
    const int slot = ClaimSlot(fileName);
    if (slot < 0)
        return {};
    Slot& taken = slots[static_cast<std::size_t>(slot)];
    // The room first, as zeros of this process's own; then the file over its start. The file's
    // last page holds zeros past its end, which a private page may be written over.
    // A file of a huge page or more starts on a huge page's bound: the system then maps each
    // 2 MiB of it that its cache holds in one piece with a single entry, instead of 512 of them
    // and a page fault for every 16 (a test program touching ten million people's 252 MB of
    // names: 25 ms against 2.8 ms), and a long list's lookups miss fewer translations.
    const std::size_t slack = size >= HugePageSize ? HugePageSize : 0;
    void* const reserved = ::mmap(nullptr, capacity + slack, PROT_READ | PROT_WRITE,
                                  MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (reserved == MAP_FAILED) {
        taken.begin.store(0);
        return {};
    }
    const auto reservedAt = reinterpret_cast<std::uintptr_t>(reserved);
    const std::uintptr_t start = slack == 0 ? reservedAt : (reservedAt + slack - 1) & ~(slack - 1);
    void* const bytes = reinterpret_cast<void*>(start);
    if (start > reservedAt)
        ::munmap(reserved, start - reservedAt);
    if (const std::size_t after = reservedAt + capacity + slack - (start + capacity); after > 0)
        ::munmap(reinterpret_cast<void*>(start + capacity), after);
    if (::mmap(bytes, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, fd, 0) == MAP_FAILED) {
        ::munmap(bytes, capacity);
        taken.begin.store(0);
        return {};
    }
    taken.end.store(start + filePages);
    taken.begin.store(start);
    return FileMapping(static_cast<char*>(bytes), size, capacity, slot);
}

FileMapping::~FileMapping() {
    if (!bytes_)
        return;
    Slot& taken = slots[static_cast<std::size_t>(slot_)];
    taken.begin.store(Claimed); // no longer found, not yet free
    DropPagesAtOnce(reinterpret_cast<std::uintptr_t>(bytes_), capacity_);
    ::munmap(bytes_, capacity_);
    taken.end.store(0);
    taken.begin.store(0);
}

void DropMappedPagesBeforeExit() {
    for (const Slot& slot : slots) {
        const std::uintptr_t begin = slot.begin.load();
        if (begin > Claimed)
            DropPagesAtOnce(begin, slot.end.load() - begin);
    }
}

const char* MappedFileAt(const void* address) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    for (const Slot& slot : slots) {
        const std::uintptr_t begin = slot.begin.load();
        if (begin > Claimed && at >= begin && at < slot.end.load())
            return slot.name;
    }
    return nullptr;
}

} // namespace keldora
