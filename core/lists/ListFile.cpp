#include "ListFile.h"

#include "Errors.h"
#include "FileDescriptor.h"
#include "FileMapping.h"
#include "Parallel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>

namespace keldora {

namespace {

// Bytes of room for entries to come, in a list read from a file.
constexpr std::size_t AppendRoom = 64 * 1024;

// Chunks that a thread takes at least (a quarter of a megabyte): a kept thread takes its piece in
// microseconds (Workers.h), less than scanning a few chunks takes; at a megabyte a thread,
// keldora-cli compat with 100,000 people took 1.15 times as long.
constexpr std::size_t MinChunksPerThread = 4;
constexpr std::size_t ChunkSize = FileChunks::ChunkSize;

// Reads up to count bytes at offset into bytes; fewer only at the file's end.
std::size_t ReadAt(int fd, char* bytes, std::size_t count, std::size_t offset) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got =
            ::pread(fd, bytes + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw EReadError();
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

} // namespace

// Reads a list file in chunks that the cores share: each thread reads its chunks into their
// place in the list's buffer, digests them and scans their lines; the list's line ends are then
// written in the same way. A file changed while it was read is read again from its start by one
// thread.
struct ListFileReader {
    // The file's bytes in place, mapped; none when the system would not map them.
    static std::optional<ListFileBytes> Map(int fd, std::size_t size, const std::string& name,
                                            ListFileDigest digest) {
        FileMapping mapping = FileMapping::Map(fd, size, 2 + AppendRoom, name);
        if (!mapping)
            return std::nullopt;
        ListFileBytes file;
        file.digested_ = digest == ListFileDigest::Taken;
        const std::size_t skipped =
            std::string_view(mapping.data(), size).starts_with(ByteOrderMark) ? ByteOrderMark.size()
                                                                              : 0;
        file.byteOrderMark_ = skipped > 0;
        file.text_ = ListText(std::move(mapping), skipped);
        Scan(file, size, skipped, [](std::size_t, std::size_t) { return true; });
        // Longer now than when it was mapped: another program is writing it.
        char more;
        if (ReadAt(fd, &more, 1, size) != 0)
            return ReadChanging(fd, digest);
        return file;
    }

    static ListFileBytes Read(int fd, std::size_t size, ListFileDigest digest) {
        ListFileBytes file;
        file.digested_ = digest == ListFileDigest::Taken;
        // The mark first: the list's buffer holds the bytes after it.
        char head[3];
        const std::size_t headSize = ReadAt(fd, head, sizeof head, 0);
        if (headSize < std::min(size, sizeof head))
            return ReadChanging(fd, digest);
        const std::size_t skipped =
            size >= headSize && std::string_view(head, headSize) == ByteOrderMark
                ? ByteOrderMark.size()
                : 0;
        file.byteOrderMark_ = skipped > 0;
        Allocate(file.text_, size - skipped);
        std::atomic<bool> cut{false};
        Scan(file, size, skipped, [&](std::size_t from, std::size_t to) {
            if (ReadAt(fd, file.text_.data() + from - skipped, to - from, from) == to - from)
                return true;
            cut = true;
            return false;
        });
        char more;
        if (cut || ReadAt(fd, &more, 1, size) != 0)
            return ReadChanging(fd, digest);
        return file;
    }

    // Makes the file's text the list: the lines that end in CR LF, as this program writes them,
    // keep their place in the buffer; whatever follows the first other line end (a lone CR or
    // LF, a NUL, a last line without one) is split by SplitEntriesInto, copied.
    static void TakeEntries(ListFileBytes file, EntryList& list) {
        ListText& text = file.text_;
        const std::vector<ListFileBytes::Chunk>& chunks = file.chunks_;
        // The chunks from the first on whose lines all end in CR LF, across chunks too, and where
        // each one's line ends go.
        std::vector<std::size_t> firstEnd{0};
        bool crBefore = false;
        for (const ListFileBytes::Chunk& chunk : chunks) {
            if (!chunk.regular || chunk.firstLineFeed != crBefore)
                break;
            crBefore = chunk.lastCarriageReturn;
            firstEnd.push_back(firstEnd.back() + chunk.lineFeeds);
        }
        const std::size_t regular = firstEnd.size() - 1;
        if (regular == chunks.size() && TakeEqualLines(file, firstEnd, list))
            return;
        ListLineEnds lineEnds;
        try {
            // And a last line without a line end, and room for the entries a session adds.
            lineEnds.reserve(firstEnd.back() + 2 + AppendRoom / 16);
        } catch (const std::exception&) {
            // Only a hint: growing one line at a time may still succeed.
        }
        std::size_t found = 0; // line ends written
        bool made = false;     // the list holds the text: SplitEntriesInto keeps what it adds
        // When the list cannot grow, the lines found so far stay, as they would one at a time.
        const auto keepFound = [&] {
            if (made)
                return;
            lineEnds.resize(found);
            text.resize(found == 0 ? 0 : lineEnds.back());
            list = EntryList(std::move(text), std::move(lineEnds));
        };
        try {
            lineEnds.resize(firstEnd.back());
            std::atomic<bool> changed{false};
            ForEachPiece(regular, MinChunksPerThread,
                         [&](std::size_t, std::size_t begin, std::size_t end) {
                             for (std::size_t chunk = begin; chunk < end; ++chunk) {
                                 const auto [from, to] = TextRange(file, chunk);
                                 ListLineEnd* const ends = lineEnds.data() + firstEnd[chunk];
                                 const std::size_t count = chunks[chunk].lineFeeds;
                                 if (WriteLineEnds(text.data() + from, to - from, from, count,
                                                   ends) != count ||
                                     !SpacedApart(ends, count, from))
                                     changed = true;
                             }
                         });
            for (std::size_t chunk = 0, before = 0; chunk < regular && !changed; ++chunk) {
                if (firstEnd[chunk] == firstEnd[chunk + 1])
                    continue;
                changed = lineEnds[firstEnd[chunk]] < before + 2;
                before = lineEnds[firstEnd[chunk + 1] - 1];
            }
            // A mapped file that another program wrote in place while it was scanned has other
            // line ends than were counted: it is split again from a copy that nobody else writes,
            // so that every entry lies within the list, whatever its bytes became.
            if (changed) {
                const std::string copy(text.data(), text.size());
                list = EntryList();
                made = true;
                SplitEntriesInto(copy, list);
                return;
            }
            found = lineEnds.size();
            const std::string_view bytes(text.data(), text.size());
            std::size_t pos = found == 0 ? 0 : lineEnds.back();
            for (;;) {
                const std::size_t stop = LineEnd(bytes, pos);
                if (stop + 1 >= bytes.size() || bytes[stop] != '\r' || bytes[stop + 1] != '\n')
                    break;
                pos = stop + 2;
                lineEnds.push_back(static_cast<ListLineEnd>(pos));
                ++found;
            }
            if (pos == text.size()) {
                list = EntryList(std::move(text), std::move(lineEnds));
                return;
            }
            const std::string rest(bytes.substr(pos));
            text.resize(pos);
            list = EntryList(std::move(text), std::move(lineEnds));
            made = true;
            SplitEntriesInto(rest, list);
        } catch (const std::bad_alloc&) {
            keepFound();
            throw EOutOfResources();
        } catch (const std::length_error&) {
            keepFound();
            throw EOutOfResources();
        }
    }

    // A file that changed size while it was read: read again whole, from its start to its end.
    static ListFileBytes ReadChanging(int fd, ListFileDigest digest);

private:
    // Makes the file's text a list of equal lines, if its lines, all ending in CR LF, are all as
    // long, which each chunk's line feeds tell: a chunk holds as many as were counted, so that when
    // each of those lines' last byte in it is a line feed, those are all of them. A list of dates
    // in one format then needs no line ends (a million dates: 4 MB of fresh memory that a load
    // filled). False, and nothing taken, for any other file.
    static bool TakeEqualLines(ListFileBytes& file, const std::vector<std::size_t>& firstEnd,
                               EntryList& list) {
        const ListText& text = file.text_;
        const std::size_t lines = firstEnd.back();
        if (lines == 0 || text.size() % lines != 0 || text.size() / lines < 2)
            return false;
        const std::size_t lineSize = text.size() / lines;
        std::atomic<bool> unequal{false};
        ForEachPiece(file.chunks_.size(), MinChunksPerThread,
                     [&](std::size_t, std::size_t begin, std::size_t end) {
                         for (std::size_t chunk = begin; chunk < end; ++chunk) {
                             const auto [from, to] = TextRange(file, chunk);
                             for (std::size_t line = firstEnd[chunk]; line < firstEnd[chunk + 1];
                                  ++line) {
                                 const std::size_t last = (line + 1) * lineSize - 1;
                                 if (last < from || last >= to || text[last] != '\n') {
                                     unequal.store(true, std::memory_order_relaxed);
                                     return;
                                 }
                             }
                         }
                     });
        if (unequal.load())
            return false;
        list = EntryList::OfEqualLines(std::move(file.text_), lineSize);
        return true;
    }

    // Whether each of a chunk's count line ends lies past from, the chunk's start, and at least
    // two bytes (CR LF) past the one before: with the same across chunks, every entry lies within
    // the list.
    static bool SpacedApart(const ListLineEnd* ends, std::size_t count, std::size_t from) {
        for (std::size_t i = 0; i < count; ++i)
            if (ends[i] <= from || (i > 0 && ends[i] < ends[i - 1] + 2))
                return false;
        return true;
    }

    // Room for the file's bytes without a first pass of zeros; two more, so that the line end a
    // last entry may lack fits without moving the bytes once they are a list, and room beyond
    // that, never touched until used, for the entries a session adds.
    static void Allocate(ListText& text, std::size_t size) {
        text.reserve(size + 2 + AppendRoom);
        text.resize(size);
    }

    // Where a chunk of the file lies in the list's buffer: the mark, if read past, is no part.
    static std::pair<std::size_t, std::size_t> TextRange(const ListFileBytes& file,
                                                         std::size_t chunk) {
        const std::size_t skipped = file.byteOrderMark_ ? ByteOrderMark.size() : 0;
        const std::size_t from = chunk * ChunkSize;
        const std::size_t to = std::min(from + ChunkSize, file.text_.size() + skipped);
        return {std::max(from, skipped) - skipped, to - skipped};
    }

    // Digests and scans the chunks of a file of size bytes, each thread its own, after fill(from,
    // to) has put the file's bytes [from, to) in place (false: it could not, the chunks are
    // left).
    template <typename Fill>
    static void Scan(ListFileBytes& file, std::size_t size, std::size_t skipped, const Fill& fill) {
        file.chunks_.resize((size + ChunkSize - 1) / ChunkSize);
        ForEachPiece(file.chunks_.size(), MinChunksPerThread,
                     [&](std::size_t, std::size_t begin, std::size_t end) {
                         const std::size_t from = std::max(begin * ChunkSize, skipped);
                         const std::size_t to = std::min(end * ChunkSize, size);
                         if (from < to && !fill(from, to))
                             return;
                         for (std::size_t chunk = begin; chunk < end; ++chunk)
                             ScanChunk(file, chunk);
                     });
        if (file.digested_) {
            std::vector<std::uint64_t> digests;
            digests.reserve(file.chunks_.size());
            for (const ListFileBytes::Chunk& chunk : file.chunks_)
                digests.push_back(chunk.digest);
            file.digest_ = FileChunks::Joined(digests, size);
        }
        for (std::size_t chunk = 0; chunk < file.chunks_.size(); ++chunk) {
            if (!file.chunks_[chunk].nul)
                continue;
            const auto [from, to] = TextRange(file, chunk);
            const auto* nul =
                static_cast<const char*>(std::memchr(file.text_.data() + from, '\0', to - from));
            file.nulOffset_ = static_cast<std::size_t>(nul - file.text_.data()) + skipped;
            break;
        }
    }

    static void ScanChunk(ListFileBytes& file, std::size_t index) {
        ListFileBytes::Chunk& chunk = file.chunks_[index];
        const auto [from, to] = TextRange(file, index);
        const char* bytes = file.text_.data() + from;
        if (file.digested_ && index == 0 && file.byteOrderMark_) {
            std::string joined(ByteOrderMark);
            joined.append(bytes, to - from);
            chunk.digest = FileChunks::ChunkDigest(joined);
        } else if (file.digested_) {
            chunk.digest = FileChunks::ChunkDigest({bytes, to - from});
        }
        std::uint64_t lineFeeds = 0;
        ScanLines(bytes, to - from, lineFeeds, chunk.regular, chunk.nul);
        chunk.lineFeeds = static_cast<std::size_t>(lineFeeds);
        chunk.firstLineFeed = to > from && bytes[0] == '\n';
        chunk.lastCarriageReturn = to > from && bytes[to - from - 1] == '\r';
    }
};

ListFileBytes ListFileReader::ReadChanging(int fd, ListFileDigest digest) {
    ListFileBytes file;
    file.digested_ = digest == ListFileDigest::Taken;
    ListText& text = file.text_;
    Allocate(text, 64 * 1024);
    std::size_t used = 0;
    for (;;) {
        if (used == text.size())
            text.resize(text.size() * 2);
        const std::size_t got = ReadAt(fd, text.data() + used, text.size() - used, used);
        used += got;
        if (used < text.size())
            break;
    }
    text.resize(used);
    if (used > MaxListBytes)
        throw std::length_error("a list file longer than a list holds");
    const std::size_t skipped =
        std::string_view(text.data(), used).starts_with(ByteOrderMark) ? ByteOrderMark.size() : 0;
    file.byteOrderMark_ = skipped > 0;
    text.erase(0, skipped);
    Scan(file, used, skipped, [](std::size_t, std::size_t) { return true; });
    return file;
}

namespace {

// The open file and its size, or none when there is no file of that name. Throws EFOpenError as
// ReadListFileBytes.
std::optional<std::pair<FileDescriptor, std::size_t>> OpenListFile(const std::string& fileName) {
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
    return std::pair(std::move(file), static_cast<std::size_t>(info.st_size));
}

// More than the machine's memory can never be held, nor saved over, nor more than a list holds:
// refused before a byte of it is read.
void RefuseIfTooBig(const std::string& fileName, std::size_t size) {
    if (size > MaxListBytes)
        throw EFileTooBigError(fileName, size);
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0 &&
        size / static_cast<std::size_t>(pageSize) >= static_cast<std::size_t>(pages))
        throw EFileTooBigError(fileName, size);
}

} // namespace

std::optional<ListFileBytes> ReadListFileBytes(const std::string& fileName, ListFileAccess access,
                                               ListFileDigest digest) {
    std::optional<std::pair<FileDescriptor, std::size_t>> file = OpenListFile(fileName);
    if (!file)
        return std::nullopt;
    RefuseIfTooBig(fileName, file->second);
    // Less than the machine's memory may still fail to fit: the user is told which file and how
    // big, not that an entry could not be added.
    try {
        std::optional<ListFileBytes> mapped;
        if (access == ListFileAccess::Map)
            mapped = ListFileReader::Map(file->first.Get(), file->second, fileName, digest);
        ListFileBytes bytes = mapped
                                  ? std::move(*mapped)
                                  : ListFileReader::Read(file->first.Get(), file->second, digest);
        file->first.Close();
        return bytes;
    } catch (const std::bad_alloc&) {
        throw EFileTooBigError(fileName, file->second);
    } catch (const std::length_error&) {
        throw EFileTooBigError(fileName, file->second);
    }
}

std::optional<ListFileSummary> SummarizeListFile(const std::string& fileName) {
    std::optional<std::pair<FileDescriptor, std::size_t>> file = OpenListFile(fileName);
    if (!file)
        return std::nullopt;
    RefuseIfTooBig(fileName, file->second);
    const int fd = file->first.Get();
    const std::size_t size = file->second;
    std::vector<std::uint64_t> digests((size + ChunkSize - 1) / ChunkSize);
    std::vector<std::optional<std::size_t>> nuls(digests.size()); // the first of each chunk
    std::atomic<bool> cut{false};
    ForEachPiece(digests.size(), MinChunksPerThread,
                 [&](std::size_t, std::size_t begin, std::size_t end) {
                     // On the thread's stack, whose pages are kept for the next thread: fresh
                     // memory would cost more to touch than the chunks to read.
                     char buffer[ChunkSize];
                     for (std::size_t index = begin; index < end; ++index) {
                         const std::size_t from = index * ChunkSize;
                         const std::size_t to = std::min(from + ChunkSize, size);
                         if (ReadAt(fd, buffer, to - from, from) != to - from) {
                             cut = true;
                             return;
                         }
                         const std::string_view chunk(buffer, to - from);
                         digests[index] = FileChunks::ChunkDigest(chunk);
                         if (const std::size_t nul = chunk.find('\0'); nul != chunk.npos)
                             nuls[index] = from + nul;
                     }
                 });
    char more;
    if (cut || ReadAt(fd, &more, 1, size) != 0) {
        const ListFileBytes bytes = ListFileReader::ReadChanging(fd, ListFileDigest::Taken);
        return ListFileSummary{bytes.Digest(), bytes.NulOffset()};
    }
    ListFileSummary summary{FileChunks::Joined(digests, size), std::nullopt};
    const auto nul =
        std::find_if(nuls.begin(), nuls.end(),
                     [](const std::optional<std::size_t>& at) { return at.has_value(); });
    if (nul != nuls.end())
        summary.nulOffset = *nul;
    return summary;
}

void TakeListFileBytes(ListFileBytes bytes, EntryList& list, ListFileState& state) {
    ListFileState seen;
    if (bytes.Digested())
        seen.lastSeen = bytes.Digest();
    seen.nulOffset = bytes.NulOffset();
    seen.byteOrderMark = bytes.HadByteOrderMark();
    ListFileReader::TakeEntries(std::move(bytes), list);
    state = seen;
}

std::vector<std::string_view> SavedListPieces(const EntryList& list, bool hadByteOrderMark) {
    std::vector<std::string_view> pieces;
    if (hadByteOrderMark || list.Text().starts_with(ByteOrderMark))
        pieces.push_back(ByteOrderMark);
    pieces.push_back(list.Text());
    return pieces;
}

} // namespace keldora
