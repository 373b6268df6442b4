/*
 * Keeps names and date texts paired by position while several programs may write the same two
 * files. A change runs under one lock: the files are read and compared with the digests last seen,
 * the lists are reloaded or rolled back if needed, the caller's function edits them, and both
 * files are saved together. The digests in the two file states tell later changes whether the disk
 * still holds what this object knows. Lists kept from before a failed save let the next change
 * start without the unsaved one.
 */
#include "PeopleLists.h"

#include "CaseCompare.h"
#include "DateText.h"
#include "Errors.h"
#include "SafeSave.h"

namespace keldora {

std::ptrdiff_t FindName(const EntryList& list, std::string_view text) {
    return FindIgnoringCase(list, text);
}

std::string DateTextAt(const EntryList& dates, std::ptrdiff_t position) {
    if (position < 0 || static_cast<std::size_t>(position) >= dates.size())
        return {};
    return std::string(dates[static_cast<std::size_t>(position)]);
}

void PeopleLists::LoadPeopleLists() {
    ReadListFile(NameFileName, nameList, nameState_);
    ReadListFile(DateFileName, dateList, dateState_);
    // Reached when both reads succeeded: the loaded lists supersede those kept from a failed save,
    // which the next change would otherwise bring back.
    beforeFailedSave_.reset();
}

void PeopleLists::DropByteOrderMarks() {
    nameState_.byteOrderMark = false;
    dateState_.byteOrderMark = false;
}

std::ptrdiff_t PeopleLists::FindName(std::string_view text) const {
    // Qualified because the member of the same name hides the free function.
    return keldora::FindName(nameList, text);
}

std::string PeopleLists::DateTextAt(std::ptrdiff_t position) const {
    return keldora::DateTextAt(dateList, position);
}

namespace {

void CutBackTo(EntryList& list, std::size_t size) {
    while (list.size() > size)
        list.pop_back();
}

// Whether another program changed the file since this object last saw it; a file this object
// never saw counts as changed when it exists.
bool ChangedOnDisk(const ListFileState& state, const FileDigest& disk) {
    return state.lastSeen ? *state.lastSeen != disk : disk.present;
}

// Looks at the bytes just read, not at the loaded state, so a NUL written since the last load also
// stops the change. The bytes "ab", NUL, "c" give offset 2; an absent file passes.
void RefuseIfPartial(const char* fileName, const std::optional<std::string>& bytes) {
    if (!bytes)
        return;
    if (const std::size_t nul = bytes->find('\0'); nul != std::string::npos)
        throw EPartialFileError(fileName, nul);
}

// The bytes a list's file is saved as, for its digest: the mark first if it had one.
FileDigest SavedDigest(const EntryList& list, const ListFileState& state) {
    // Must digest the same bytes in the same order as SaveUnlocked writes, or the next change
    // would take this object's own save for another program's.
    FileDigester digester;
    if (state.byteOrderMark)
        digester.Add(ByteOrderMark);
    digester.Add(list.Text());
    return digester.Result();
}

} // namespace

// When listsReplaced_ ends up true, the lists were exchanged before change ran, so positions
// looked up earlier may no longer fit. A change passed as AppendsOnly must do nothing but append,
// since undoing it just cuts the lists to their old lengths.
void PeopleLists::ChangePeopleLists(const std::function<void(PeopleLists&)>& change,
                                    ChangeKind kind) {
    listsReplaced_ = false;
    const ListsLock lock;
    RemoveStaleTemporaries({NameFileName, DateFileName});
    std::optional<std::string> nameBytes = ReadListFileBytes(NameFileName);
    std::optional<std::string> dateBytes = ReadListFileBytes(DateFileName);
    RefuseIfPartial(NameFileName, nameBytes);
    RefuseIfPartial(DateFileName, dateBytes);

    const FileDigest nameDisk = nameBytes ? DigestOf(*nameBytes) : MissingFile;
    const FileDigest dateDisk = dateBytes ? DigestOf(*dateBytes) : MissingFile;
    if (ChangedOnDisk(nameState_, nameDisk) || ChangedOnDisk(dateState_, dateDisk)) {
        // Another program saved: its lists are the ones to change. Without either file the list
        // is new; with only one, pairing against it would mislead.
        if (!nameBytes && dateBytes)
            throw EFOpenError(NameFileName);
        if (nameBytes && !dateBytes)
            throw EFOpenError(DateFileName);
        // Filled as locals first, so a throw while taking the second file leaves the members as
        // they were. With neither file present they stay empty and the change starts from nothing.
        EntryList names, dates;
        ListFileState nameState, dateState;
        nameState.lastSeen = dateState.lastSeen = MissingFile;
        // One test is enough: after the two throws above, either both files are there or neither
        // is.
        if (nameBytes) {
            TakeListFileBytes(std::move(*nameBytes), names, nameState);
            TakeListFileBytes(std::move(*dateBytes), dates, dateState);
        }
        nameList = std::move(names);
        dateList = std::move(dates);
        nameState_ = nameState;
        dateState_ = dateState;
        beforeFailedSave_.reset();
        listsReplaced_ = true;
    } else if (beforeFailedSave_) {
        // The disk is as last seen, so the failed change is dropped before the new one. With 5
        // names saved and a sixth whose save failed, adding again gives 6, not 7. Had that save
        // failed after its renames, the digests would differ and the branch above would reload.
        nameList = std::move(beforeFailedSave_->first);
        dateList = std::move(beforeFailedSave_->second);
        beforeFailedSave_.reset();
        listsReplaced_ = true;
    }

    std::optional<std::pair<EntryList, EntryList>> before;
    if (kind == ChangeKind::Any)
        before.emplace(nameList, dateList);
    const std::size_t namesBefore = nameList.size(), datesBefore = dateList.size();
    // The lists as they were before the change, from the copy or by cutting the appended entries.
    const auto takeBefore = [&](EntryList& names, EntryList& dates) {
        // Moves out of the copy, so it can serve once; a failed change and a failed save exclude
        // each other. Without a copy, the arguments must already hold the current lists.
        if (before) {
            names = std::move(before->first);
            dates = std::move(before->second);
        }
        CutBackTo(names, namesBefore);
        CutBackTo(dates, datesBefore);
    };
    const ListFileState nameStateBefore = nameState_, dateStateBefore = dateState_;
    try {
        change(*this);
    } catch (...) {
        takeBefore(nameList, dateList);
        nameState_ = nameStateBefore;
        dateState_ = dateStateBefore;
        throw;
    }
    try {
        SaveUnlocked();
    } catch (...) {
        // Rare: the copy of an appending change is made only now.
        std::pair<EntryList, EntryList> old{before ? EntryList() : nameList,
                                            before ? EntryList() : dateList};
        // The members keep the unsaved change. After appending to 3 names, nameList still has 4
        // while old is cut to 3.
        takeBefore(old.first, old.second);
        beforeFailedSave_ = std::move(old);
        throw;
    }
    nameState_.lastSeen = SavedDigest(nameList, nameState_);
    dateState_.lastSeen = SavedDigest(dateList, dateState_);
}

void PeopleLists::AppendPerson(std::string_view name, DateValue value) {
    // Formatted first: a value that cannot be written leaves both lists as they were.
    const std::string dateText =
        FormatDateText(value, CurrentShortDateFormat(), YearDigits::Four);
    nameList.push_back(name);
    try {
        dateList.push_back(dateText);
    } catch (...) {
        // Takes the name back so that both lists keep equal lengths and later entries still pair
        // up.
        nameList.pop_back();
        throw;
    }
}

void PeopleLists::AddPerson(std::string name, DateValue value) {
    ChangePeopleLists([&](PeopleLists& lists) { lists.AppendPerson(name, value); },
                      ChangeKind::AppendsOnly);
}

void PeopleLists::SavePeopleLists() const {
    const ListsLock lock;
    RemoveStaleTemporaries({NameFileName, DateFileName});
    SaveUnlocked();
}

// The caller must already hold the lock.
void PeopleLists::SaveUnlocked() const {
    // Entries after the NUL were not loaded, so writing the list would lose them from the file.
    if (nameState_.nulOffset)
        throw EPartialFileError(NameFileName, *nameState_.nulOffset);
    if (dateState_.nulOffset)
        throw EPartialFileError(DateFileName, *dateState_.nulOffset);
    const auto pieces = [](const EntryList& list, const ListFileState& state) {
        std::vector<std::string_view> bytes;
        if (state.byteOrderMark)
            bytes.push_back(ByteOrderMark);
        // The pieces are views, so the lists must stay unchanged until SaveFilesTogether returns.
        bytes.push_back(list.Text());
        return bytes;
    };
    // Both files go in one call, since a new name file beside an old date file would break the
    // pairing.
    SaveFilesTogether({{NameFileName, pieces(nameList, nameState_)},
                       {DateFileName, pieces(dateList, dateState_)}});
}

} // namespace keldora
