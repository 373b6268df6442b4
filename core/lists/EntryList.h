// A list of entries (names or date texts) kept as its list file holds it: one buffer with every
// entry followed by CR LF, and the offset where each line ends.
#pragma once

#include "ListBuffer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace keldora {

// A list's bytes, and the offset just past each of its line ends. An offset takes four bytes, not
// eight: the offsets are most of the fresh memory a long list's load must fill (the kernel zeroes
// every page first), and four bytes halved them (at ten million people 80 MB less). So a list
// holds less than 4 GiB of text, some hundred million names: a longer list file is refused as
// too big, and an entry that would grow a list past it is not appended (EOutOfResources).
// The line ends are in 4 KiB pages up to 32 MiB (eight million entries, SharedHugePagesFrom):
// the load's threads write them side by side (the names' line ends of a million people are two
// huge pages: two threads zeroing, six waiting). In 4 KiB pages every thread takes its own page
// faults at once:
// keldora-cli compat at a million people, 40 runs, 90th percentile 14.8 -> 10.7 ms, median 9.3 ->
// 9.4 ms. Past that each thread has huge pages of its own to fill, and the ten thousand and more
// small pages took the kernel 13-15 ms to give back when the process ended (4.5-7 ms in huge
// pages): keldora-cli list and check at ten million people 0.96x and 0.98x (41 runs in turn).
// Fresh memory costs most when the host must back it.
using ListText = ListBuffer<char>;
using ListLineEnd = std::uint32_t;
using ListLineEnds = ListBuffer<ListLineEnd, SharedHugePagesFrom>;
inline constexpr std::size_t MaxListBytes = UINT32_MAX;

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
    // Takes text as the list's buffer when its lines are all lineSize bytes, each an entry and CR
    // LF (a date list written in one format): such a list keeps no line ends, which at a million
    // dates are 4 MB of fresh memory to fill at every load. A change that breaks the pattern
    // makes the line ends then.
    static EntryList OfEqualLines(ListText text, std::size_t lineSize);

    std::size_t size() const { return lineSize_ != 0 ? equalLines_ : lineEnds_.size(); }
    bool empty() const { return size() == 0; }

    std::string_view operator[](std::size_t position) const {
        if (lineSize_ != 0)
            return std::string_view(text_.data() + position * lineSize_, lineSize_ - 2);
        const std::size_t start = position == 0 ? 0 : lineEnds_[position - 1];
        return std::string_view(text_.data() + start, lineEnds_[position] - start - 2);
    }
    std::string_view back() const { return (*this)[size() - 1]; }
    // Asks the processor to fetch where the entry at position starts and ends, ahead of a
    // lookup of it in no particular order (each lookup out of order would otherwise wait for
    // memory twice: for its offsets, then for its text).
    // (Always inlined, as the next: GCC takes a function that only prefetches for one without
    // effects, and drops its calls.)
    [[gnu::always_inline]] void PrefetchOffsets(std::size_t position) const {
        if (lineSize_ == 0)
            __builtin_prefetch(lineEnds_.data() + (position == 0 ? 0 : position - 1));
    }
    // The same for the entry's bytes, once its offsets are at hand.
    [[gnu::always_inline]] void PrefetchEntry(std::size_t position) const {
        __builtin_prefetch(text_.data() + (lineSize_ != 0  ? position * lineSize_
                                           : position == 0 ? 0
                                                           : lineEnds_[position - 1]));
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

    // The same entries, however each list keeps them.
    friend bool operator==(const EntryList& a, const EntryList& b);

private:
    // The line ends of a list of equal lines made, for a change that may break the pattern.
    // Throws std::bad_alloc; the list is then as it was.
    void KeepLineEnds();

    ListText text_;
    ListLineEnds lineEnds_;      // none while lineSize_ is set
    std::size_t lineSize_ = 0;   // when set, every line is this many bytes, CR LF included
    std::size_t equalLines_ = 0; // the entries of such a list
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
