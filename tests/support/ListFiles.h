// One list file read into a list or written from one, as the people lists read and save both:
// for tests and fuzzers that check a single file's bytes.
#pragma once

#include "ListFile.h"

#include <string>

namespace keldora {

// Replaces list with the entries of the file; a byte-order mark at its start is read past. Throws
// EFOpenError(fileName) when the file cannot be opened (list untouched), EReadError when it cannot
// be read to its end (list untouched).
void ReadListFile(const std::string& fileName, EntryList& list,
                  ListFileAccess access = ListFileAccess::Read);
void ReadListFile(const std::string& fileName, EntryList& list, ListFileState& state,
                  ListFileAccess access = ListFileAccess::Read);

// Writes the list to the file by the safe save, for this one file, with no lock.
void WriteListFile(const std::string& fileName, const EntryList& list);

} // namespace keldora
