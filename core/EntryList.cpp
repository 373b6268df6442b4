#include "EntryList.h"

#include "Errors.h"

#include <cassert>
#include <cstdio>
#include <new>
#include <ostream>
#include <stdexcept>

namespace keldora {

EntryList::EntryList(std::initializer_list<std::string_view> entries) {
    for (const std::string_view entry : entries)
        push_back(entry);
}

EntryList::EntryList(std::string text, std::vector<std::size_t> lineEnds)
    : text_(std::move(text)), lineEnds_(std::move(lineEnds)) {
    assert(lineEnds_.empty() ? text_.empty() : lineEnds_.back() == text_.size());
}

std::string_view EntryList::at(std::size_t position) const {
    if (position >= size())
        throw std::out_of_range("EntryList::at");
    return (*this)[position];
}

void EntryList::push_back(std::string_view entry) {
    const std::size_t before = text_.size();
    try {
        text_.append(entry).append("\r\n");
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
    lineEnds_.pop_back();
    text_.resize(lineEnds_.empty() ? 0 : lineEnds_.back());
}

void EntryList::erase(std::size_t position) {
    const std::size_t start = position == 0 ? 0 : lineEnds_[position - 1];
    const std::size_t removed = lineEnds_[position] - start;
    text_.erase(start, removed);
    lineEnds_.erase(lineEnds_.begin() + static_cast<std::ptrdiff_t>(position));
    for (std::size_t i = position; i < lineEnds_.size(); ++i)
        lineEnds_[i] -= removed;
}

void EntryList::replace(std::size_t position, std::string_view entry) {
    const std::size_t start = position == 0 ? 0 : lineEnds_[position - 1];
    const std::size_t oldSize = lineEnds_[position] - start - 2;
    try {
        // A copy first: entry may point into this very list.
        text_.replace(start, oldSize, std::string(entry));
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

void PrintTo(const EntryList& list, std::ostream* out) {
    *out << "{";
    const char* separator = " ";
    for (const std::string_view entry : list) {
        *out << separator << '"';
        for (const char c : entry) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte == '"' || byte == '\\') {
                *out << '\\' << c;
            } else if (byte < 0x20 || byte >= 0x7f) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
                *out << escaped;
            } else {
                *out << c;
            }
        }
        *out << '"';
        separator = ", ";
    }
    *out << (list.empty() ? "}" : " }");
}

} // namespace keldora
