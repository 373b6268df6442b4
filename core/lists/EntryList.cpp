#include "EntryList.h"

#include "Errors.h"
#include "HugePages.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <functional>
#include <new>
#include <string>

namespace keldora {

namespace {
constexpr std::size_t HugePage = 2 * 1024 * 1024;
constexpr std::size_t HugeFrom = 512 * 1024;
} // namespace

std::pair<void*, std::size_t> AllocateListMemory(std::size_t bytes) {
    if (bytes < HugeFrom)
        return {::operator new(bytes), bytes};
    bytes = (bytes + HugePage - 1) / HugePage * HugePage;
    void* const memory = ::operator new (bytes, std::align_val_t{HugePage});
    AdviseHugePages(memory, bytes);
    return {memory, bytes};
}

void FreeListMemory(void* memory, std::size_t bytes) noexcept {
    // Unsized: not every compiler declares the sized forms by default.
    if (bytes < HugeFrom)
        ::operator delete(memory);
    else
        ::operator delete (memory, std::align_val_t{HugePage});
}

EntryList::EntryList(std::initializer_list<std::string_view> entries) {
    for (const std::string_view entry : entries)
        push_back(entry);
}

EntryList::EntryList(ListText text, ListLineEnds lineEnds)
    : text_(std::move(text)), lineEnds_(std::move(lineEnds)) {
    assert(lineEnds_.empty() ? text_.empty() : lineEnds_.back() == text_.size());
}

void EntryList::push_back(std::string_view entry) {
    // A copy first when entry lies in this very list, whose buffer may move as it grows.
    const std::less<const char*> before;
    if (!entry.empty() && !before(entry.data(), text_.data()) &&
        before(entry.data(), text_.data() + text_.size())) {
        push_back(std::string(entry));
        return;
    }
    const std::size_t size = text_.size();
    if (entry.size() + 2 > MaxListBytes - size)
        throw EOutOfResources();
    try {
        // Grown once for the entry and its line end.
        if (text_.capacity() - size < entry.size() + 2)
            text_.reserve(std::max(size + entry.size() + 2, 2 * text_.capacity()));
        text_.insert(size, entry.data(), entry.size());
        text_.insert(text_.size(), "\r\n", 2);
        lineEnds_.push_back(static_cast<ListLineEnd>(text_.size()));
    } catch (const std::bad_alloc&) {
        text_.resize(size);
        throw EOutOfResources();
    }
}

void EntryList::pop_back() {
    lineEnds_.pop_back();
    text_.resize(lineEnds_.empty() ? 0 : lineEnds_.back());
}

void EntryList::erase(std::size_t position) {
    const std::size_t start = position == 0 ? 0 : lineEnds_[position - 1];
    const std::size_t removed = lineEnds_[position] - start;
    text_.erase(start, removed);
    lineEnds_.erase(position, 1);
    for (std::size_t i = position; i < lineEnds_.size(); ++i)
        lineEnds_[i] = static_cast<ListLineEnd>(lineEnds_[i] - removed);
}

void EntryList::replace(std::size_t position, std::string_view entry) {
    const std::size_t start = position == 0 ? 0 : lineEnds_[position - 1];
    const std::size_t oldSize = lineEnds_[position] - start - 2;
    if (entry.size() > oldSize && entry.size() - oldSize > MaxListBytes - text_.size())
        throw EOutOfResources();
    try {
        // A copy first: entry may point into this very list.
        const std::string copy(entry);
        if (copy.size() > oldSize)
            text_.insert(start + oldSize, copy.data() + oldSize, copy.size() - oldSize);
        else
            text_.erase(start + copy.size(), oldSize - copy.size());
        std::memcpy(text_.data() + start, copy.data(), std::min(copy.size(), oldSize));
    } catch (const std::bad_alloc&) {
        throw EOutOfResources();
    }
    for (std::size_t i = position; i < lineEnds_.size(); ++i)
        lineEnds_[i] = static_cast<ListLineEnd>(lineEnds_[i] - oldSize + entry.size());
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
