// A list of entries (names or date texts) kept as its list file holds it: one buffer with every
// entry followed by CR LF, and the offset where each line ends.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace keldora {

// Makes the elements of a vector without a value: a buffer that a read or a scan is about to
// fill would otherwise be written twice, first with zeros, and a long list's load is mostly the
// writing of its buffers.
template <typename T> struct UninitializedAllocator : std::allocator<T> {
    UninitializedAllocator() = default;
    template <typename U> UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
    template <typename U> struct rebind { using other = UninitializedAllocator<U>; };
    template <typename U> void construct(U* place) noexcept { ::new (static_cast<void*>(place)) U; }
    template <typename U, typename... Args> void construct(U* place, Args&&... args) {
        ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }
};

// A list's bytes, and the offset just past each of its line ends.
using ListText = std::vector<char, UninitializedAllocator<char>>;
using ListLineEnds = std::vector<std::size_t, UninitializedAllocator<std::size_t>>;

// Entries are bytes, any bytes (a caller may append CR, LF or NUL inside one). One buffer and one
// offset per entry, instead of a string object per entry, is what keeps a long list quick to load
// and to save: the buffer is the file's text, written as it is, and a file in that form becomes
// the buffer without a copy. An entry that cannot be appended throws EOutOfResources ("Unable to
// insert a line"); the list is then as it was.
class EntryList {
public:
    class const_iterator;
    using iterator = const_iterator;
    using value_type = std::string_view;
    using size_type = std::size_t;

    EntryList() = default;
    EntryList(std::initializer_list<std::string_view> entries);
    // Any range of texts, each converting to std::string_view.
    template <typename Range> explicit EntryList(const Range& entries) {
        for (const auto& entry : entries)
            push_back(entry);
    }
    // Takes text as the list's buffer: text must be entries each followed by CR LF, and lineEnds
    // the offset just past each CR LF, in order, the last one text's size.
    EntryList(ListText text, ListLineEnds lineEnds);

    std::size_t size() const { return lineEnds_.size(); }
    bool empty() const { return lineEnds_.empty(); }

    std::string_view operator[](std::size_t position) const {
        const std::size_t start = position == 0 ? 0 : lineEnds_[position - 1];
        return std::string_view(text_.data() + start, lineEnds_[position] - start - 2);
    }
    std::string_view back() const { return (*this)[size() - 1]; }
    // Asks the processor to fetch where the entry at position starts and ends, ahead of a
    // lookup of it in no particular order (each lookup out of order would otherwise wait for
    // memory twice: for its offsets, then for its text).
    void PrefetchOffsets(std::size_t position) const {
        __builtin_prefetch(lineEnds_.data() + (position == 0 ? 0 : position - 1));
    }

    void push_back(std::string_view entry);
    void pop_back();
    // Removes the entry at position (< size()); the others keep their bytes and their order.
    void erase(std::size_t position);
    // Puts entry in place of the one at position (< size()). Throws EOutOfResources when the list
    // cannot hold it; the list is then as it was.
    void replace(std::size_t position, std::string_view entry);
    void clear();
    // Room for entries more entries of textBytes bytes in all, so that appending them allocates
    // nothing.
    void reserve(std::size_t entries, std::size_t textBytes = 0);

    // Every entry followed by CR LF: the bytes of the list's file.
    std::string_view Text() const { return {text_.data(), text_.size()}; }

    const_iterator begin() const;
    const_iterator end() const;

    friend bool operator==(const EntryList&, const EntryList&) = default;

private:
    ListText text_;
    ListLineEnds lineEnds_;
};

// The entries in order, each a std::string_view into the list, valid until the list changes.
class EntryList::const_iterator {
public:
    using iterator_concept = std::random_access_iterator_tag;
    using iterator_category = std::random_access_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using reference = std::string_view;

    const_iterator() = default;
    const_iterator(const EntryList* list, std::size_t position)
        : list_(list), position_(position) {}

    std::string_view operator*() const { return (*list_)[position_]; }
    std::string_view operator[](difference_type n) const { return *(*this + n); }

    const_iterator& operator++() { return *this += 1; }
    const_iterator operator++(int) {
        const const_iterator before = *this;
        ++*this;
        return before;
    }
    const_iterator& operator--() { return *this -= 1; }
    const_iterator operator--(int) {
        const const_iterator before = *this;
        --*this;
        return before;
    }
    const_iterator& operator+=(difference_type n) {
        position_ = static_cast<std::size_t>(static_cast<difference_type>(position_) + n);
        return *this;
    }
    const_iterator& operator-=(difference_type n) { return *this += -n; }
    friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
    friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
    friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
        return static_cast<difference_type>(a.position_) -
               static_cast<difference_type>(b.position_);
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) {
        return a.position_ == b.position_;
    }
    // Spelled out: <compare> pulls in a header that Qt's moc cannot read.
    friend bool operator<(const const_iterator& a, const const_iterator& b) {
        return a.position_ < b.position_;
    }
    friend bool operator>(const const_iterator& a, const const_iterator& b) { return b < a; }
    friend bool operator<=(const const_iterator& a, const const_iterator& b) { return !(b < a); }
    friend bool operator>=(const const_iterator& a, const const_iterator& b) { return !(a < b); }

private:
    const EntryList* list_ = nullptr;
    std::size_t position_ = 0;
};

inline EntryList::const_iterator EntryList::begin() const {
    return {this, 0};
}
inline EntryList::const_iterator EntryList::end() const {
    return {this, size()};
}

} // namespace keldora
