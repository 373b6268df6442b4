// The list files: one entry per line, CR LF after every entry, bytes kept as they are.
#pragma once

#include "EntryList.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keldora {

// Appends the entries of a file's bytes to list: only bytes before the first NUL count; CR LF,
// a lone LF and a lone CR each end one entry (LF CR is two line ends); a final line end adds no
// entry. Throws EOutOfResources when the list cannot grow; the entries before stay.
void SplitEntriesInto(std::string_view bytes, EntryList& list);

// What a list file held, in brief: enough to tell whether another program changed it since.
struct FileDigest {
    bool present = false;
    std::size_t size = 0;
    std::uint64_t hash = 0;
    friend bool operator==(const FileDigest&, const FileDigest&) = default;
};
FileDigest DigestOf(std::string_view bytes);

// The digest of bytes given in pieces, as DigestOf gives it for the pieces joined.
class FileDigester {
public:
    void Add(std::string_view bytes);
    FileDigest Result() const;

private:
    static constexpr std::size_t BlockSize = 32; // a word for each lane
    void AddBlocks(const char* bytes, std::size_t blocks);

    std::array<std::uint64_t, 4> lanes_{1, 2, 3, 4};
    std::array<char, BlockSize> pending_{};
    std::size_t pendingSize_ = 0;
    std::size_t size_ = 0;
};
inline constexpr FileDigest MissingFile{};

// What a load saw of one list file besides its entries.
struct ListFileState {
    bool byteOrderMark = false;           // a UTF-8 BOM stood first: read past, written back
    std::optional<std::size_t> nulOffset; // where the first NUL stood: later bytes not loaded,
                                          // and a save over this file is refused
    // The file as this object last loaded or saved it; none before the first load or save.
    std::optional<FileDigest> lastSeen;
};

// The UTF-8 byte-order mark; only at the very start of a file is it not part of an entry.
inline constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// The pieces a list's file is saved as: the mark first when the file had one, and also when the
// first entry itself begins with the mark's bytes, which the next load would otherwise read past as
// a mark. The pieces view list.
std::vector<std::string_view> SavedListPieces(const EntryList& list, bool hadByteOrderMark);

// All bytes of the file, or none when there is no file of that name. Throws EFOpenError(fileName)
// when it exists but cannot be opened or is no plain file, EReadError when it cannot be read to
// its end.
std::optional<std::string> ReadListFileBytes(const std::string& fileName);

// Makes a file's bytes the list, as ReadListFile does, and tells in state what else they held
// (a byte-order mark, a NUL) and their digest as lastSeen.
void TakeListFileBytes(std::string bytes, EntryList& list, ListFileState& state);

// Replaces list with the entries of the file; a byte-order mark at its start is read past. Throws
// EFOpenError(fileName) when the file cannot be opened (list untouched), EReadError when it cannot
// be read to its end (list untouched).
void ReadListFile(const std::string& fileName, EntryList& list);
void ReadListFile(const std::string& fileName, EntryList& list, ListFileState& state);

// Writes the list to the file without ever destroying the old content, by SaveFilesTogether
// (SafeSave.h) for this one file. Takes no lock: the people lists' saves do.
void WriteListFile(const std::string& fileName, const EntryList& list);

} // namespace keldora
