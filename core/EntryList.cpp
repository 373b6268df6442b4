/*
 * Changes a list held as one buffer of bytes and a vector of offsets, which have to move together.
 * The entry at a position starts at the offset before its own, or at 0 for the first, and stops
 * two bytes short of its own offset. Whatever changes an entry's length therefore shifts every
 * later offset by the same amount, and the last offset stays equal to the buffer's size.
 */
#include "EntryList.h"

#include "Errors.h"

#include <algorithm>
#include <cassert>
#include <functional>
#include <new>
#include <stdexcept>

namespace keldora {

EntryList::EntryList(std::initializer_list<std::string_view> entries) {
    for (const std::string_view entry : entries)
        push_back(entry);
}

EntryList::EntryList(ListText text, ListLineEnds lineEnds)
    : text_(std::move(text)), lineEnds_(std::move(lineEnds)) {
    assert(lineEnds_.empty() ? text_.empty() : lineEnds_.back() == text_.size());
}

namespace {

// Whether bytes lie inside text: a vector, unlike a string, may not insert a range of itself.
bool Inside(std::string_view bytes, const ListText& text) {
    // std::less orders pointers into unrelated buffers too, where a bare < would give an
    // unspecified result.
    const std::less<const char*> before;
    return !bytes.empty() && !before(bytes.data(), text.data()) &&
           before(bytes.data(), text.data() + text.size());
}

} // namespace

void EntryList::push_back(std::string_view entry) {
    if (Inside(entry, text_)) {
        // The copy lies outside the buffer, so the second call goes past this test.
        push_back(std::string(entry));
        return;
    }
    // The size to return to when the bytes are in but their offset cannot be stored. Shrinking
    // allocates nothing, so the way back cannot run out of memory.
    const std::size_t before = text_.size();
    try {
        // Grown once for the entry and its line end, by doubling as a string grows.
        if (text_.capacity() - text_.size() < entry.size() + 2)
            text_.reserve(std::max(2 * text_.capacity(), text_.size() + entry.size() + 2));
        text_.insert(text_.end(), entry.begin(), entry.end());
        text_.insert(text_.end(), {'\r', '\n'});
        lineEnds_.push_back(text_.size());
    } catch (const std::bad_alloc&) {
        text_.resize(before);
        throw EOutOfResources();
    } catch (const std::length_error&) {
        text_.resize(before);
        throw EOutOfResources();
    }
}

void EntryList::pop_back() {
    // The list must not be empty. The offset goes first, so that the new last one tells where to
    // cut the text.
    lineEnds_.pop_back();
    text_.resize(lineEnds_.empty() ? 0 : lineEnds_.back());
}

void EntryList::erase(std::size_t position) {
    const std::size_t start = position == 0 ? 0 : lineEnds_[position - 1];
    // Counts the CR LF too: with ends 4, 7, 11, erasing position 1 gives start 4 and removed 3,
    // and the ends become 4, 8.
    const std::size_t removed = lineEnds_[position] - start;
    const auto first = text_.begin() + static_cast<std::ptrdiff_t>(start);
    text_.erase(first, first + static_cast<std::ptrdiff_t>(removed));
    lineEnds_.erase(lineEnds_.begin() + static_cast<std::ptrdiff_t>(position));
    for (std::size_t i = position; i < lineEnds_.size(); ++i)
        lineEnds_[i] -= removed;
}

void EntryList::replace(std::size_t position, std::string_view entry) {
    const std::size_t start = position == 0 ? 0 : lineEnds_[position - 1];
    const std::size_t oldSize = lineEnds_[position] - start - 2;
    try {
        // A copy first: entry may point into this very list.
        const std::string copy(entry);
        const auto first = text_.begin() + static_cast<std::ptrdiff_t>(start);
        // Only the difference in length moves the text behind the entry. Replacing abc by vwxyz
        // inserts yz after abc and then copies vwx over abc; the entry's end goes from 5 to 7.
        if (copy.size() > oldSize) {
            text_.insert(first + static_cast<std::ptrdiff_t>(oldSize),
                         copy.begin() + static_cast<std::ptrdiff_t>(oldSize), copy.end());
        } else {
            text_.erase(first + static_cast<std::ptrdiff_t>(copy.size()),
                        first + static_cast<std::ptrdiff_t>(oldSize));
        }
        std::copy(copy.begin(),
                  copy.begin() + static_cast<std::ptrdiff_t>(std::min(copy.size(), oldSize)),
                  text_.begin() + static_cast<std::ptrdiff_t>(start));
    } catch (const std::bad_alloc&) {
        throw EOutOfResources();
    } catch (const std::length_error&) {
        throw EOutOfResources();
    }
    for (std::size_t i = position; i < lineEnds_.size(); ++i)
        lineEnds_[i] = lineEnds_[i] - oldSize + entry.size();
}

void EntryList::clear() {
    text_.clear();
    lineEnds_.clear();
}

void EntryList::reserve(std::size_t entries, std::size_t textBytes) {
    lineEnds_.reserve(size() + entries);
    text_.reserve(text_.size() + textBytes + 2 * entries);
}

} // namespace keldora
