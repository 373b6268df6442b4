// The list files: one entry per line, CR LF after every entry, bytes kept as they are.
#pragma once

#include "EntryList.h"

#include <string>
#include <string_view>

namespace keldora {

// Appends the entries of a file's bytes to list: only bytes before the first NUL count; CR LF,
// a lone LF and a lone CR each end one entry (LF CR is two line ends); a final line end adds no
// entry. Throws EOutOfResources when the list cannot grow; the entries before stay.
void SplitEntriesInto(std::string_view bytes, EntryList& list);
EntryList SplitEntries(std::string_view bytes);

// Every entry followed by CR LF; an empty list is the empty text.
std::string JoinEntries(const EntryList& list);

// Replaces list with the entries of the file. Throws EFOpenError(fileName) when the file cannot be
// opened (list untouched), EReadError when it cannot be read to its end (list untouched).
void ReadListFile(const std::string& fileName, EntryList& list);

// Writes the list to the file without ever destroying the old content: the bytes go to a new file
// in the same folder, are flushed to disk and then renamed over the old file (through a symlink to
// its target, keeping the old file's permissions). Throws EFCreateError(fileName) when the file
// may not be written or nothing can be created beside it, EWriteError when the bytes or their
// flush fail; the old file is then as it was and no new file is left behind.
void WriteListFile(const std::string& fileName, const EntryList& list);

} // namespace keldora
