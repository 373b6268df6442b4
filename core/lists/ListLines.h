// The lines of a list file's bytes: split into entries, and the scans eight bytes at a time that
// a long list's load is made of.
#pragma once

#include "EntryList.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace keldora {

// Appends the entries of a file's bytes to list: only bytes before the first NUL count; CR LF,
// a lone LF and a lone CR each end one entry (LF CR is two line ends); a final line end adds no
// entry. Throws EOutOfResources when the list cannot grow; the entries before stay.
void SplitEntriesInto(std::string_view bytes, EntryList& list);

// Position of the first CR, LF or NUL at or after pos, or the size of bytes.
std::size_t LineEnd(std::string_view bytes, std::size_t pos);

// Counts the line feeds of a chunk's bytes into lineFeeds and clears regular unless its lines all
// end in CR LF (a first LF and a last CR are left to the chunks beside), sets nul for a NUL.
void ScanLines(const char* bytes, std::size_t size, std::uint64_t& lineFeeds, bool& regular,
               bool& nul);

// Writes the end of each of the count lines that end in a chunk's bytes, which lie at offset of
// the list's text, into ends, never more than count; returns how many it wrote. Fewer or more
// line ends than counted before mean that the bytes changed meanwhile: a mapped file's bytes are
// those of another program that writes the file in place.
std::size_t WriteLineEnds(const char* bytes, std::size_t size, std::size_t offset,
                          std::size_t count, ListLineEnd* ends);

} // namespace keldora
