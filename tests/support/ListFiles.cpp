/*
 * Reading goes in two stages, file to bytes and bytes to list, so EFOpenError is thrown before the
 * list is touched when the first stage yields nothing; writing hands the safe save a set of one.
 */
#include "ListFiles.h"

#include "Errors.h"
#include "SafeSave.h"

#include <optional>
#include <utility>

namespace keldora {

void ReadListFile(const std::string& fileName, EntryList& list, ListFileState& state,
                  ListFileAccess access) {
    std::optional<ListFileBytes> bytes = ReadListFileBytes(fileName, access);
    if (!bytes)
        throw EFOpenError(fileName);
    TakeListFileBytes(std::move(*bytes), list, state);
}

void ReadListFile(const std::string& fileName, EntryList& list, ListFileAccess access) {
    ListFileState state;
    ReadListFile(fileName, list, state, access);
}

void WriteListFile(const std::string& fileName, const EntryList& list) {
    SaveFilesTogether({{fileName, SavedListPieces(list, false)}});
}

} // namespace keldora
