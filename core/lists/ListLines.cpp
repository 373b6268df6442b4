#include "ListLines.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <exception>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace keldora {

namespace {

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

// The bytes of word that are zero, each marked by its high bit, exactly.
std::uint64_t ZeroBytes(std::uint64_t word) {
    return ~(((word & ~HighBits) + ~HighBits) | word) & HighBits;
}

#if defined(__SSE2__)
// Where 64 bytes hold line feeds, carriage returns and NULs, a bit each from the lowest: the scans
// of a long list take 64 bytes at a time this way, which made the load of a million people's
// lists twice as quick as eight bytes at a time (their line ends were 14 ns each, mostly the
// processor guessing wrong where a line ended).
struct ByteMasks {
    std::uint64_t lineFeeds = 0;
    std::uint64_t carriageReturns = 0;
    std::uint64_t nuls = 0;
};

__m128i EqualBytes(__m128i bytes, char byte) {
    return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(byte));
}

std::uint64_t MaskOf(__m128i equal) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(equal));
}

std::uint64_t MaskOf(__m128i bytes, char byte) {
    return MaskOf(EqualBytes(bytes, byte));
}

constexpr std::size_t MaskedBytes = 64;

// The masks of 64 bytes; each byte of lineFeedCounts counts up the line feeds of its place.
ByteMasks MasksAt(const char* bytes, __m128i& lineFeedCounts) {
    ByteMasks masks;
    for (int part = 0; part < 4; ++part) {
        const __m128i word = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
        const __m128i lineFeeds = EqualBytes(word, '\n');
        lineFeedCounts = _mm_sub_epi8(lineFeedCounts, lineFeeds); // an equal byte is -1
        masks.lineFeeds |= MaskOf(lineFeeds) << (16 * part);
        masks.carriageReturns |= MaskOf(word, '\r') << (16 * part);
        masks.nuls |= MaskOf(word, '\0') << (16 * part);
    }
    return masks;
}

// The sum of the sixteen byte counts.
std::uint64_t SumOfBytes(__m128i counts) {
    const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
    return static_cast<std::uint64_t>(_mm_cvtsi128_si64(sums)) +
           static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
}

std::uint64_t LineFeedsAt(const char* bytes) {
    std::uint64_t lineFeeds = 0;
    for (int part = 0; part < 4; ++part) {
        const __m128i word = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
        lineFeeds |= MaskOf(word, '\n') << (16 * part);
    }
    return lineFeeds;
}
#else
constexpr std::size_t MaskedBytes = 0; // eight bytes at a time only
#endif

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

// Counts the line feeds of a chunk's bytes and tells whether its lines all end in CR LF, eight
// bytes at a time.
void ScanLines(const char* bytes, std::size_t size, std::uint64_t& lineFeeds, bool& regular,
               bool& nul) {
    std::uint64_t crBefore = 0; // a CR ended the word before, as the high bit of a first byte
    if (size > 0 && bytes[0] == '\n')
        crBefore = 0x80; // matched, or not, by the chunk before
    std::size_t pos = 0;
#if defined(__SSE2__)
    std::uint64_t crLastBit = crBefore >> 7; // the same, as the lowest bit
    // Line feeds counted in the bytes of a vector, each place taking four of 64 bytes, and summed
    // before a place could pass 255: a popcount of each mask was a call to the compiler's library
    // on the processors the program is built for (4 % of a load's processor time).
    constexpr unsigned TurnsPerSum = 255 / 4;
    __m128i counts = _mm_setzero_si128();
    unsigned turns = 0;
    for (; pos + MaskedBytes <= size; pos += MaskedBytes) {
        const ByteMasks masks = MasksAt(bytes + pos, counts);
        regular &= ((masks.carriageReturns << 1) | crLastBit) == masks.lineFeeds;
        nul |= masks.nuls != 0;
        crLastBit = masks.carriageReturns >> 63;
        if (++turns == TurnsPerSum) {
            lineFeeds += SumOfBytes(counts);
            counts = _mm_setzero_si128();
            turns = 0;
        }
    }
    lineFeeds += SumOfBytes(counts);
    crBefore = crLastBit << 7;
#endif
    for (; pos + 8 <= size; pos += 8) {
        const std::uint64_t word = WordAt(bytes + pos);
        const std::uint64_t lf = ZeroBytes(word ^ (EachByte * '\n'));
        const std::uint64_t cr = ZeroBytes(word ^ (EachByte * '\r'));
        const std::uint64_t zero = ZeroBytes(word);
        regular &= ((cr << 8) | crBefore) == lf;
        nul |= zero != 0;
        crBefore = cr >> 56;
        lineFeeds += ((lf >> 7) * EachByte) >> 56; // the flags summed in the top byte
    }
    bool crLast = crBefore != 0;
    for (; pos < size; ++pos) {
        const char byte = bytes[pos];
        regular &= (byte == '\n') == crLast;
        nul |= byte == '\0';
        lineFeeds += byte == '\n';
        crLast = byte == '\r';
    }
    regular &= !nul;
}

// Writes the end of each of the count lines that end in a chunk's bytes, which lie at offset of
// the list's text. Found one line at a time, short lines cost mostly the processor's guesses of
// where a line ends: the first two line ends of each eight bytes are written whether or not it
// has them, and counted only if it has, while two more slots of the chunk's own remain.
std::size_t WriteLineEnds(const char* bytes, std::size_t size, std::size_t offset,
                          std::size_t count, ListLineEnd* ends) {
    std::size_t written = 0;
    std::size_t pos = 0;
#if defined(__SSE2__)
    for (; pos + MaskedBytes <= size; pos += MaskedBytes)
        for (std::uint64_t lf = LineFeedsAt(bytes + pos); lf != 0 && written < count; lf &= lf - 1)
            ends[written++] = static_cast<ListLineEnd>(
                offset + pos + static_cast<std::size_t>(std::countr_zero(lf)) + 1);
#endif
    for (; pos + 8 <= size; pos += 8) {
        std::uint64_t lf = ZeroBytes(WordAt(bytes + pos) ^ (EachByte * '\n'));
        const auto write = [&] {
            ends[written] = static_cast<ListLineEnd>(
                offset + pos + static_cast<std::size_t>(std::countr_zero(lf | (1ull << 63))) / 8 +
                1);
            written += lf != 0;
            lf &= lf - 1;
        };
        if (written + 2 <= count) {
            write();
            write();
        }
        while (lf != 0 && written < count)
            write();
    }
    for (; pos < size && written < count; ++pos)
        if (bytes[pos] == '\n')
            ends[written++] = static_cast<ListLineEnd>(offset + pos + 1);
    return written;
}

} // namespace keldora
