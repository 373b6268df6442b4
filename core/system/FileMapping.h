// A file's bytes mapped into this process's memory, for a short read of a long list.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

namespace keldora {

// The bytes of an open file mapped private to this process: reading them reads the system's own
// cached pages in place, where a read into fresh memory makes the kernel zero every page first
// (at a million people that was most of a command's load, 10 to 60 ms against 2 to 4 ms mapped);
// a write changes only this process's copy of the page written, never the file.
//
// The bytes are the file's as long as no other program cuts the file short: touching a page past
// its new end raises SIGBUS. A program that maps list files says what happened (MappedFileAt).
class FileMapping {
public:
    FileMapping() = default;
    // Maps the first size bytes (> 0) of fd, opened for reading, followed by at least room bytes
    // of zeros (so that what is appended to the bytes needs no copy of them), and names it
    // fileName for MappedFileAt. Empty when the system refuses, or when as many mappings are
    // alive as MappedFileAt can tell apart: the caller then reads the file instead.
    static FileMapping Map(int fd, std::size_t size, std::size_t room, std::string_view fileName);

    FileMapping(FileMapping&& other) noexcept
        : bytes_(std::exchange(other.bytes_, nullptr)), size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)), slot_(std::exchange(other.slot_, -1)) {}
    FileMapping& operator=(FileMapping&& other) noexcept {
        FileMapping moved(std::move(other));
        std::swap(bytes_, moved.bytes_);
        std::swap(size_, moved.size_);
        std::swap(capacity_, moved.capacity_);
        std::swap(slot_, moved.slot_);
        return *this;
    }
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;
    ~FileMapping();

    explicit operator bool() const { return bytes_ != nullptr; }
    char* data() const { return bytes_; }
    // The file's bytes.
    std::size_t size() const { return size_; }
    // The file's bytes and the room after them.
    std::size_t capacity() const { return capacity_; }

private:
    FileMapping(char* bytes, std::size_t size, std::size_t capacity, int slot)
        : bytes_(bytes), size_(size), capacity_(capacity), slot_(slot) {}

    char* bytes_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    int slot_ = -1; // where MappedFileAt finds it
};

// For a process about to end, that reads no mapped bytes any more: has the system drop the page
// entries of every live mapping at once, on several threads, rather than one after the other as
// the process ends (a page this process wrote would lose what it wrote).
void DropMappedPagesBeforeExit();

// The name of the file whose live mapping holds address, or nothing: safe to call from a signal
// handler (it reads only atomics and the names kept beside them).
const char* MappedFileAt(const void* address);

} // namespace keldora
