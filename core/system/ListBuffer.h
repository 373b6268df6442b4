// Memory for long lists: a growing buffer of items that are set before they are read, in huge
// pages once it is long.
#pragma once

#include "FileMapping.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace keldora {

// Memory for a list's buffer of at least bytes bytes, uninitialized, and how many it holds:
// hugeFrom bytes or more come in whole huge pages, asked for before they are first touched, so
// that a long list takes a few page faults instead of one per 4 KiB (about 3 µs each on a virtual
// machine), and its pages are given back as fast when the process ends. Throws std::bad_alloc.
inline constexpr std::size_t ListHugePagesFrom = 512 * 1024;
// For memory that several threads fill side by side: a huge page is made by the one thread that
// touches it first while the others wait, and when the host must back it first it costs a few
// milliseconds; a few of them at a million people are a gamble that 4 KiB pages, each thread
// faulting its own, are not. From 32 MiB on each thread has huge pages of its own to fill.
inline constexpr std::size_t SharedHugePagesFrom = std::size_t{32} << 20;
std::pair<void*, std::size_t> AllocateListMemory(std::size_t bytes, std::size_t hugeFrom);
// Frees what AllocateListMemory gave, with the size it gave and the same hugeFrom.
void FreeListMemory(void* memory, std::size_t bytes, std::size_t hugeFrom) noexcept;

// A growing array of bytes or offsets, moved and copied whole with memcpy, that grows without a
// first pass of zeros: a buffer that a read or a scan is about to fill would otherwise be written
// twice, and a long list's load is mostly the writing of its buffers. A vector cannot leave its
// elements unset without an allocator of its own, and with one it copies them one at a time;
// std::make_unique_for_overwrite leaves them unset but neither grows nor asks for huge pages,
// which took keldora-cli compat at 100,000 people from 1,015 page faults to 234. In huge pages
// from HugePagesFrom bytes on (AllocateListMemory).
template <typename T, std::size_t HugePagesFrom = ListHugePagesFrom> class ListBuffer {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    ListBuffer() = default;
    ListBuffer(const T* items, std::size_t count) { insert(0, items, count); }
    // A file's mapped bytes from offset on as the buffer, not copied, with the mapping's room
    // after them to grow into; a change in place changes only this process's copy of the page
    // (FileMapping). Growing past the room moves the items into memory of the buffer's own.
    ListBuffer(FileMapping mapping, std::size_t offset)
        : items_(mapping.data() + offset), size_(mapping.size() - offset),
          capacity_(mapping.capacity() - offset), mapping_(std::move(mapping)) {
        static_assert(std::is_same_v<T, char>, "a file's bytes are bytes");
    }
    ListBuffer(const ListBuffer& other) : ListBuffer(other.data(), other.size()) {}
    ListBuffer(ListBuffer&& other) noexcept
        : items_(std::exchange(other.items_, nullptr)), size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)), mapping_(std::move(other.mapping_)) {}
    ListBuffer& operator=(ListBuffer other) noexcept {
        std::swap(items_, other.items_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
        std::swap(mapping_, other.mapping_);
        return *this;
    }
    ~ListBuffer() { Release(); }

    T* data() { return items_; }
    const T* data() const { return items_; }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }
    // Whether the items are a file's mapped bytes rather than memory of the buffer's own.
    bool Mapped() const { return static_cast<bool>(mapping_); }
    T& operator[](std::size_t position) { return items_[position]; }
    const T& operator[](std::size_t position) const { return items_[position]; }
    const T& back() const { return items_[size_ - 1]; }

    // Room for capacity items in all; throws std::bad_alloc, the buffer then as it was.
    void reserve(std::size_t capacity) {
        if (capacity <= capacity_)
            return;
        if (capacity > SIZE_MAX / sizeof(T))
            throw std::bad_alloc();
        const auto [memory, bytes] = AllocateListMemory(capacity * sizeof(T), HugePagesFrom);
        T* const grown = static_cast<T*>(memory);
        if (size_ > 0)
            std::memcpy(grown, items_, size_ * sizeof(T));
        Release();
        items_ = grown;
        capacity_ = bytes / sizeof(T);
    }
    // Shrinks, or grows by items of no value that the caller then sets.
    void resize(std::size_t size) {
        Grow(size);
        size_ = size;
    }
    // Puts count items at position; they must not lie in this buffer.
    void insert(std::size_t position, const T* items, std::size_t count) {
        Grow(size_ + count);
        if (count == 0)
            return;
        std::memmove(data() + position + count, data() + position, (size_ - position) * sizeof(T));
        std::memcpy(data() + position, items, count * sizeof(T));
        size_ += count;
    }
    void push_back(T item) { insert(size_, &item, 1); }
    void pop_back() { --size_; }
    void erase(std::size_t position, std::size_t count) {
        if (count == 0)
            return;
        std::memmove(data() + position, data() + position + count,
                     (size_ - position - count) * sizeof(T));
        size_ -= count;
    }
    void clear() { size_ = 0; }

    friend bool operator==(const ListBuffer& a, const ListBuffer& b) {
        return a.size_ == b.size_ &&
               (a.size_ == 0 || std::memcmp(a.data(), b.data(), a.size_ * sizeof(T)) == 0);
    }

private:
    void Release() noexcept {
        if (mapping_)
            mapping_ = FileMapping();
        else if (items_)
            FreeListMemory(items_, capacity_ * sizeof(T), HugePagesFrom);
    }

    // Doubles, as a vector does, so that items appended one at a time move the rest seldom.
    void Grow(std::size_t size) {
        if (size > capacity_)
            reserve(std::max(size, 2 * capacity_));
    }

    T* items_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    FileMapping mapping_; // what items_ points into, when it is a file's bytes
};

} // namespace keldora
