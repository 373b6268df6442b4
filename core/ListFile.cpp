#include "ListFile.h"

#include "Errors.h"
#include "FileDescriptor.h"
#include "HugePages.h"
#include "SafeSave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>

namespace keldora {

namespace {

// Bytes of room for entries to come, in a list read from a file.
constexpr std::size_t AppendRoom = 64 * 1024;

// All bytes from the start to the end of the open file.
std::string ReadAll(int fd, std::size_t sizeHint) {
    std::string bytes;
    // One more byte than the file is said to hold, so that a file that did not grow is read by
    // one call and its end seen by the next; and two more, so that the line end a last entry may
    // lack fits without moving the bytes once they are a list. Room beyond that, never touched
    // until used, lets the entries a session adds go in without moving the whole list.
    bytes.reserve(sizeHint + 3 + AppendRoom);
    AdviseHugePages(bytes.data(), bytes.capacity());
    bytes.resize(sizeHint + 3);
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size())
            bytes.resize(bytes.size() * 2);
        const ssize_t got = ::read(fd, bytes.data() + used, bytes.size() - used);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw EReadError();
        }
        if (got == 0)
            break;
        used += static_cast<std::size_t>(got);
    }
    bytes.resize(used);
    return bytes;
}

// The bytes of a list are scanned eight at a time: a long list's load is mostly this scan.
constexpr std::uint64_t EachByte = 0x0101010101010101;
constexpr std::uint64_t HighBits = 0x8080808080808080;

std::uint64_t WordAt(const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// The high bit of the first byte of word below 14 is the lowest bit set (higher bits may be set
// wrongly); none is set when no byte is. CR, LF and NUL are below 14, and names hold few other
// such bytes.
std::uint64_t BytesBelow14(std::uint64_t word) {
    return (word - EachByte * 14) & ~word & HighBits;
}

// Position of the first CR, LF or NUL at or after pos, or the size of bytes.
std::size_t LineEnd(std::string_view bytes, std::size_t pos) {
    static_assert(std::endian::native == std::endian::little, "the first byte is the lowest");
    while (pos + 8 <= bytes.size()) {
        const std::uint64_t below14 = BytesBelow14(WordAt(bytes.data() + pos));
        if (below14 == 0) {
            pos += 8;
            continue;
        }
        pos += static_cast<std::size_t>(std::countr_zero(below14)) / 8;
        if (bytes[pos] == '\r' || bytes[pos] == '\n' || bytes[pos] == '\0')
            return pos;
        ++pos;
    }
    for (; pos < bytes.size(); ++pos)
        if (bytes[pos] == '\r' || bytes[pos] == '\n' || bytes[pos] == '\0')
            break;
    return pos;
}

// The bytes of word that are zero, each marked by its high bit, exactly.
std::uint64_t ZeroBytes(std::uint64_t word) {
    return ~(((word & ~HighBits) + ~HighBits) | word) & HighBits;
}

// Appends the end of each line that ends in CR LF from the start of bytes, as long as the lines
// hold no other CR, LF or NUL, eight bytes at a time; returns where such lines stop. Found one
// line at a time, short lines cost their load mostly in the search's start and end, and in the
// processor's guesses of where a line ends: here the first two line ends of a word are written
// whether or not it has them, and counted only if it has.
std::size_t CrLfLineEnds(std::string_view bytes, std::size_t lineFeeds,
                         std::vector<std::size_t>& lineEnds) {
    const std::size_t first = lineEnds.size();
    lineEnds.resize(first + lineFeeds + 2); // and room for the two written past the last
    std::size_t* const ends = lineEnds.data() + first;
    std::size_t count = 0;
    std::uint64_t crBefore = 0; // a CR ended the word before, as the high bit of a first byte
    for (std::size_t pos = 0; pos + 8 <= bytes.size(); pos += 8) {
        const std::uint64_t word = WordAt(bytes.data() + pos);
        std::uint64_t lf = ZeroBytes(word ^ (EachByte * '\n'));
        const std::uint64_t cr = ZeroBytes(word ^ (EachByte * '\r'));
        // Every CR followed by an LF, every LF after a CR, and no NUL.
        if (((cr << 8) | crBefore) != lf || ZeroBytes(word) != 0)
            break;
        crBefore = cr >> 56;
        const auto write = [&] {
            ends[count] =
                pos + static_cast<std::size_t>(std::countr_zero(lf | (1ull << 63))) / 8 + 1;
            count += lf != 0;
            lf &= lf - 1;
        };
        write();
        write();
        while (lf != 0) // lines of fewer than three bytes
            write();
    }
    lineEnds.resize(first + count);
    return count == 0 ? 0 : ends[count - 1];
}

// The line feeds in bytes, to reserve the offsets of the lines at once: growing a vector of a
// million offsets by doubling touches twice the memory.
std::size_t CountLineFeeds(std::string_view bytes) {
    std::size_t count = 0;
    std::size_t pos = 0;
    for (; pos + 8 <= bytes.size(); pos += 8) {
        const std::uint64_t word = WordAt(bytes.data() + pos) ^ (EachByte * '\n');
        // The high bit of each byte that was an LF, now zero, then their sum in the top byte.
        const std::uint64_t zeros = ~(((word & ~HighBits) + ~HighBits) | word) & HighBits;
        count += static_cast<std::size_t>(((zeros >> 7) * EachByte) >> 56);
    }
    for (; pos < bytes.size(); ++pos)
        count += bytes[pos] == '\n';
    return count;
}

} // namespace

void SplitEntriesInto(std::string_view bytes, EntryList& list) {
    bytes = bytes.substr(0, bytes.find('\0'));
    try {
        list.reserve(CountLineFeeds(bytes) + 1, bytes.size());
    } catch (const std::exception&) {
        // Only a hint: growing one entry at a time may still succeed.
    }
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t stop = LineEnd(bytes, pos);
        list.push_back(bytes.substr(pos, stop - pos));
        pos = stop;
        if (pos < bytes.size() && bytes[pos] == '\r')
            ++pos;
        if (pos < bytes.size() && bytes[pos] == '\n')
            ++pos;
    }
}

namespace {

// Makes bytes the list: the lines that end in CR LF, as this program writes them, keep their
// place in the buffer; whatever follows the first other line end (a lone CR or LF, a NUL, a last
// line without one) is split by SplitEntriesInto, copied.
void TakeEntries(std::string bytes, EntryList& list) {
    std::vector<std::size_t> lineEnds;
    std::size_t lineFeeds = 0;
    std::size_t pos = 0;
    try {
        // And a last line without a line end, and room for the entries a session adds.
        lineFeeds = CountLineFeeds(bytes);
        lineEnds.reserve(lineFeeds + 2 + AppendRoom / 16);
        AdviseHugePages(lineEnds.data(), lineEnds.capacity() * sizeof(std::size_t));
    } catch (const std::exception&) {
        // Only a hint, as in SplitEntriesInto.
    }
    // When the list cannot grow, the lines found so far stay, as they would one at a time.
    const auto keepFound = [&] {
        bytes.resize(lineEnds.empty() ? 0 : lineEnds.back());
        list = EntryList(std::move(bytes), std::move(lineEnds));
    };
    try {
        pos = CrLfLineEnds(bytes, lineFeeds, lineEnds);
        for (;;) {
            const std::size_t stop = LineEnd(bytes, pos);
            if (stop + 1 >= bytes.size() || bytes[stop] != '\r' || bytes[stop + 1] != '\n')
                break;
            pos = stop + 2;
            lineEnds.push_back(pos);
        }
        if (pos == bytes.size()) {
            list = EntryList(std::move(bytes), std::move(lineEnds));
            return;
        }
        const std::string rest = bytes.substr(pos);
        bytes.resize(pos);
        list = EntryList(std::move(bytes), std::move(lineEnds));
        SplitEntriesInto(rest, list);
    } catch (const std::bad_alloc&) {
        keepFound();
        throw EOutOfResources();
    } catch (const std::length_error&) {
        keepFound();
        throw EOutOfResources();
    }
}

} // namespace

std::optional<std::string> ReadListFileBytes(const std::string& fileName) {
    // Non-blocking, so that a FIFO in the file's place cannot hang the program; it is refused
    // below.
    FileDescriptor file(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.Get() < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        throw EFOpenError(fileName);
    }
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode))
        throw EFOpenError(fileName);
    std::string bytes = ReadAll(file.Get(), static_cast<std::size_t>(info.st_size));
    file.Close();
    return bytes;
}

namespace {
constexpr std::uint64_t DigestK1 = 0x9E3779B97F4A7C15, DigestK2 = 0xC2B2AE3D27D4EB4F;

std::uint64_t DigestMix(std::uint64_t lane, std::uint64_t word) {
    return std::rotl(lane ^ (word * DigestK1), 31) * DigestK2;
}
} // namespace

// Four lanes, each taking every fourth word of the bytes through a multiply-rotate mix, then the
// tail and the size. Not for adversaries (whoever may write the files can change them anyway),
// only so that two different contents practically never agree. Four lanes rather than one
// chain: each mix waits for the one before it, and a save digests every byte of both lists
// twice, before and after it writes them.
void FileDigester::Add(std::string_view bytes) {
    size_ += bytes.size();
    if (pendingSize_ > 0) {
        const std::size_t taken = std::min(bytes.size(), BlockSize - pendingSize_);
        std::memcpy(pending_.data() + pendingSize_, bytes.data(), taken);
        pendingSize_ += taken;
        bytes.remove_prefix(taken);
        if (pendingSize_ < BlockSize)
            return;
        AddBlocks(pending_.data(), 1);
        pendingSize_ = 0;
    }
    const std::size_t blocks = bytes.size() / BlockSize;
    AddBlocks(bytes.data(), blocks);
    bytes.remove_prefix(blocks * BlockSize);
    if (!bytes.empty()) // an empty view may have no data at all
        std::memcpy(pending_.data(), bytes.data(), bytes.size());
    pendingSize_ = bytes.size();
}

void FileDigester::AddBlocks(const char* bytes, std::size_t blocks) {
    std::uint64_t a = lanes_[0], b = lanes_[1], c = lanes_[2], d = lanes_[3];
    for (std::size_t block = 0; block < blocks; ++block, bytes += BlockSize) {
        a = DigestMix(a, WordAt(bytes));
        b = DigestMix(b, WordAt(bytes + 8));
        c = DigestMix(c, WordAt(bytes + 16));
        d = DigestMix(d, WordAt(bytes + 24));
    }
    lanes_ = {a, b, c, d};
}

FileDigest FileDigester::Result() const {
    std::uint64_t hash = DigestK2 ^ size_;
    for (const std::uint64_t lane : lanes_)
        hash = DigestMix(hash, lane);
    std::size_t pos = 0;
    for (; pos + 8 <= pendingSize_; pos += 8)
        hash = DigestMix(hash, WordAt(pending_.data() + pos));
    std::uint64_t tail = 0;
    std::memcpy(&tail, pending_.data() + pos, pendingSize_ - pos);
    hash = DigestMix(hash, tail);
    hash ^= hash >> 33;
    hash *= DigestK1;
    hash ^= hash >> 29;
    return FileDigest{true, size_, hash};
}

FileDigest DigestOf(std::string_view bytes) {
    FileDigester digester;
    digester.Add(bytes);
    return digester.Result();
}

void TakeListFileBytes(std::string bytes, EntryList& list, ListFileState& state) {
    ListFileState seen;
    seen.lastSeen = DigestOf(bytes);
    if (const std::size_t nul = bytes.find('\0'); nul != std::string::npos)
        seen.nulOffset = nul;
    if (std::string_view(bytes).starts_with(ByteOrderMark)) {
        seen.byteOrderMark = true;
        bytes.erase(0, ByteOrderMark.size());
    }
    TakeEntries(std::move(bytes), list);
    state = seen;
}

void ReadListFile(const std::string& fileName, EntryList& list, ListFileState& state) {
    std::optional<std::string> bytes = ReadListFileBytes(fileName);
    if (!bytes)
        throw EFOpenError(fileName);
    TakeListFileBytes(std::move(*bytes), list, state);
}

void ReadListFile(const std::string& fileName, EntryList& list) {
    ListFileState state;
    ReadListFile(fileName, list, state);
}

std::vector<std::string_view> SavedListPieces(const EntryList& list, bool hadByteOrderMark) {
    std::vector<std::string_view> pieces;
    if (hadByteOrderMark || list.Text().starts_with(ByteOrderMark))
        pieces.push_back(ByteOrderMark);
    pieces.push_back(list.Text());
    return pieces;
}

void WriteListFile(const std::string& fileName, const EntryList& list) {
    SaveFilesTogether({{fileName, SavedListPieces(list, false)}});
}

} // namespace keldora
