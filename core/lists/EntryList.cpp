/*
 * Keeps every entry in one text buffer and finds it either by a single line size, while all lines
 * are equally long, or by a stored end offset per line. A change that fits the pattern stays in
 * the first form; otherwise KeepLineEnds builds the offsets first and the change works on those.
 * The size limit is checked before the text grows, since an offset has only 32 bits.
 */
#include "EntryList.h"

#include "Errors.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <functional>
#include <new>
#include <string>

namespace keldora {

EntryList::EntryList(std::initializer_list<std::string_view> entries) {
    for (const std::string_view entry : entries)
        push_back(entry);
}

EntryList::EntryList(ListText text, ListLineEnds lineEnds)
    : text_(std::move(text)), lineEnds_(std::move(lineEnds)) {
    assert(lineEnds_.empty() ? text_.empty() : lineEnds_.back() == text_.size());
}

EntryList EntryList::OfEqualLines(ListText text, std::size_t lineSize) {
    assert(lineSize >= 2 && text.size() % lineSize == 0);
    EntryList list;
    list.equalLines_ = text.size() / lineSize;
    // Empty text leaves lineSize_ at 0, so the first entry appended may have any length and starts
    // lineEnds_.
    list.lineSize_ = list.equalLines_ > 0 ? lineSize : 0;
    list.text_ = std::move(text);
    return list;
}

void EntryList::KeepLineEnds() {
    if (lineSize_ == 0)
        return;
    ListLineEnds ends;
    ends.reserve(equalLines_ + 1); // and the entry that breaks the pattern, most often
    ends.resize(equalLines_);
    for (std::size_t i = 0; i < equalLines_; ++i)
        ends[i] = static_cast<ListLineEnd>((i + 1) * lineSize_);
    // The members change only now, after the allocations that may throw, so a failure leaves the
    // list in its equal-line form.
    lineEnds_ = std::move(ends);
    lineSize_ = 0;
    equalLines_ = 0;
}

bool operator==(const EntryList& a, const EntryList& b) {
    // Equal text and count do not settle it, as an entry may hold CR LF itself: "a CR LF b", "c"
    // and "a", "b CR LF c" are two entries each with the same text, but their lines end at
    // different offsets.
    if (a.size() != b.size() || a.Text() != b.Text())
        return false;
    if (a.lineSize_ == 0 && b.lineSize_ == 0)
        return a.lineEnds_ == b.lineEnds_;
    for (std::size_t position = 0; position < a.size(); ++position)
        if (a[position].size() != b[position].size())
            return false;
    return true;
}

void EntryList::push_back(std::string_view entry) {
    // A copy first when entry lies in this very list, whose buffer may move as it grows.
    const std::less<const char*> before;
    // std::less orders pointers into unrelated buffers too, which the built-in < does not promise.
    if (!entry.empty() && !before(entry.data(), text_.data()) &&
        before(entry.data(), text_.data() + text_.size())) {
        push_back(std::string(entry));
        return;
    }
    const std::size_t size = text_.size();
    // The two extra bytes are the CR LF. A text of exactly MaxListBytes still fits, as its end is
    // the largest offset a ListLineEnd holds.
    if (entry.size() + 2 > MaxListBytes - size)
        throw EOutOfResources();
    try {
        const bool equal = lineSize_ != 0 && entry.size() + 2 == lineSize_;
        if (!equal)
            KeepLineEnds();
        // Grown once for the entry and its line end.
        if (text_.capacity() - size < entry.size() + 2)
            text_.reserve(std::max(size + entry.size() + 2, 2 * text_.capacity()));
        text_.insert(size, entry.data(), entry.size());
        text_.insert(text_.size(), "\r\n", 2);
        if (equal)
            ++equalLines_;
        else
            lineEnds_.push_back(static_cast<ListLineEnd>(text_.size()));
    } catch (const std::bad_alloc&) {
        // Cuts off whatever part of the line was added. The line count and the offsets need no
        // undoing, as they are updated last.
        text_.resize(size);
        throw EOutOfResources();
    }
}

void EntryList::pop_back() {
    if (lineSize_ != 0) {
        --equalLines_;
        text_.resize(equalLines_ * lineSize_);
        return;
    }
    lineEnds_.pop_back();
    text_.resize(lineEnds_.empty() ? 0 : lineEnds_.back());
}

void EntryList::erase(std::size_t position) {
    if (lineSize_ != 0) {
        text_.erase(position * lineSize_, lineSize_);
        --equalLines_;
        return;
    }
    // With ends 5, 10 and 16, erasing position 1 removes 5 bytes from offset 5 and leaves the ends
    // 5 and 11.
    const std::size_t start = position == 0 ? 0 : lineEnds_[position - 1];
    const std::size_t removed = lineEnds_[position] - start;
    text_.erase(start, removed);
    lineEnds_.erase(position, 1);
    for (std::size_t i = position; i < lineEnds_.size(); ++i)
        lineEnds_[i] = static_cast<ListLineEnd>(lineEnds_[i] - removed);
}

void EntryList::replace(std::size_t position, std::string_view entry) {
    if (lineSize_ != 0 && entry.size() + 2 == lineSize_) {
        // memmove: entry may be this very entry.
        std::memmove(text_.data() + position * lineSize_, entry.data(), entry.size());
        return;
    }
    try {
        KeepLineEnds();
    } catch (const std::bad_alloc&) {
        throw EOutOfResources();
    }
    const std::size_t start = position == 0 ? 0 : lineEnds_[position - 1];
    const std::size_t oldSize = lineEnds_[position] - start - 2;
    if (entry.size() > oldSize && entry.size() - oldSize > MaxListBytes - text_.size())
        throw EOutOfResources();
    try {
        // A copy first: entry may point into this very list.
        const std::string copy(entry);
        // Only the difference in length shifts the text behind the entry: putting Joanna for Ann
        // inserts "nna" after the old three bytes, then copies "Joa" over them.
        if (copy.size() > oldSize)
            text_.insert(start + oldSize, copy.data() + oldSize, copy.size() - oldSize);
        else
            text_.erase(start + copy.size(), oldSize - copy.size());
        std::memcpy(text_.data() + start, copy.data(), std::min(copy.size(), oldSize));
    } catch (const std::bad_alloc&) {
        throw EOutOfResources();
    }
    // Only entry's length is used here, as the bytes it points to may have moved. An end at 5
    // becomes 5 - 3 + 6 = 8 when Joanna replaces Ann.
    for (std::size_t i = position; i < lineEnds_.size(); ++i)
        lineEnds_[i] = static_cast<ListLineEnd>(lineEnds_[i] - oldSize + entry.size());
}

void EntryList::clear() {
    text_.clear();
    lineEnds_.clear();
    lineSize_ = 0;
    equalLines_ = 0;
}

void EntryList::reserve(std::size_t entries, std::size_t textBytes) {
    // A list of equal lines makes its line ends only if an entry of another length comes.
    if (lineSize_ == 0)
        lineEnds_.reserve(size() + entries);
    text_.reserve(text_.size() + textBytes + 2 * entries);
}

} // namespace keldora
