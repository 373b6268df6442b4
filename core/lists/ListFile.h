// The list files: one entry per line, CR LF after every entry, bytes kept as they are.
#pragma once

#include "EntryList.h"
#include "FileDigest.h"
#include "ListLines.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keldora {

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

class ListFileBytes;

// How a list file's bytes come into memory: read into memory of the list's own, or mapped
// (FileMapping): no fresh memory to fill, which suits a program that reads a long list, shows
// it and ends; another program that cuts the file short while it is mapped raises SIGBUS.
enum class ListFileAccess { Read, Map };

// Whether a read of a list file takes its digest, which tells a later save whether another
// program changed the file meanwhile. Lists that are only shown and never saved need none: at ten
// million people the digest was a sixth of the load's processor time.
enum class ListFileDigest { Taken, Skipped };

// All bytes of the file, read (or mapped) and scanned in pieces by the processor's cores, or none
// when there is no file of that name. Throws EFOpenError(fileName) when it exists but cannot be
// opened or is no plain file, EReadError when it cannot be read to its end.
std::optional<ListFileBytes> ReadListFileBytes(const std::string& fileName,
                                               ListFileAccess access = ListFileAccess::Read,
                                               ListFileDigest digest = ListFileDigest::Taken);

// What a save checks of a list file before it writes: its digest and where a first NUL stands.
struct ListFileSummary {
    FileDigest digest;
    std::optional<std::size_t> nulOffset;
};

// The summary of the file, read in pieces by the processor's cores into small buffers of their
// own, with no memory for its whole bytes; none when there is no file of that name. Throws as
// ReadListFileBytes.
std::optional<ListFileSummary> SummarizeListFile(const std::string& fileName);

// Makes a file's bytes the list (a byte-order mark at its start read past), and tells in state what
// else they held (a byte-order mark, a NUL) and their digest as lastSeen (none when it was not
// taken).
void TakeListFileBytes(ListFileBytes bytes, EntryList& list, ListFileState& state);

// A list file read whole and scanned, not yet made a list: enough to tell whether it changed
// (its digest) and whether it may be saved over (a NUL) without splitting it into entries.
class ListFileBytes {
public:
    // The bytes' digest; an absent file's when it was not taken (ListFileDigest::Skipped).
    const FileDigest& Digest() const { return digest_; }
    bool Digested() const { return digested_; }
    // Where the first NUL of the file stood.
    const std::optional<std::size_t>& NulOffset() const { return nulOffset_; }
    // Whether a UTF-8 byte-order mark stood first; the list is the bytes after it.
    bool HadByteOrderMark() const { return byteOrderMark_; }

private:
    friend struct ListFileReader;

    // What the scan of one chunk of the file (FileChunks::ChunkSize bytes) found.
    struct Chunk {
        std::uint64_t digest = 0;
        std::size_t lineFeeds = 0;
        // Every CR followed by an LF and every LF after a CR, within the chunk, and no NUL; a
        // first LF and a last CR are told apart for the chunks beside to match.
        bool regular = true;
        bool nul = false;
        bool firstLineFeed = false;
        bool lastCarriageReturn = false;
    };

    ListText text_; // the bytes after a byte-order mark
    bool byteOrderMark_ = false;
    FileDigest digest_;
    bool digested_ = true;
    std::optional<std::size_t> nulOffset_;
    std::vector<Chunk> chunks_;
};

} // namespace keldora
