#include "PeopleLists.h"

#include "CaseCompare.h"
#include "DateText.h"
#include "Errors.h"
#include "ListsCommit.h"
#include "NameIndex.h"
#include "Parallel.h"
#include "SafeSave.h"

#include <sys/stat.h>

#include <exception>

namespace keldora {

std::ptrdiff_t FindName(const EntryList& list, std::string_view text) {
    return FindIgnoringCase(list, text);
}

std::string DateTextAt(const EntryList& dates, std::ptrdiff_t position) {
    if (position < 0 || static_cast<std::size_t>(position) >= dates.size())
        return {};
    return std::string(dates[static_cast<std::size_t>(position)]);
}

namespace {

// Whether the files are long enough together that reading each on a thread of its own is
// quicker than reading them one after the other.
bool WorthAThreadEach(const std::vector<std::string>& fileNames) {
    std::size_t bytes = 0;
    for (const std::string& fileName : fileNames) {
        struct stat info {};
        if (::stat(fileName.c_str(), &info) == 0 && info.st_size > 0)
            bytes += static_cast<std::size_t>(info.st_size);
    }
    return bytes >= BytesWorthAThread;
}

} // namespace

void PeopleLists::LoadPeopleLists() {
    // Shared with other readers; a writer waits, and so no save is seen half done.
    ListsLock lock(LockMode::Shared, lockWait);
    std::string namePath = NameFileName, datePath = DateFileName;
    bool pending = false;
    if (CommitRecordExists()) {
        try {
            lock.MakeExclusive();
            RecoverInterruptedCommit();
        } catch (const ECommitConflictError&) {
            throw;
        } catch (const EKeldoraError&) {
            // This program may not finish the save here (a folder it may only read, a lock it
            // cannot take): it shows the lists as the record has them whole.
            if (const std::optional<PendingCommit> side =
                    ReadPendingCommit(NameFileName, DateFileName)) {
                namePath = side->namePath;
                datePath = side->datePath;
                pending = true;
            }
        }
    }
    // No save is at work while this lock is held: what a killed one left is removed, where
    // this program may.
    if (!pending)
        RemoveStaleTemporaries({NameFileName, DateFileName});
    // Both files read and split into entries at once, each on a thread of its own: the entries'
    // line ends are fresh memory, each page zeroed by the thread that first touches it (one list
    // after the other, a million people's lists took 2 to 17 ms longer). What is taken and thrown
    // is as if they were read one after the other: a failure with date.txt is reported once the
    // names are taken.
    struct Loaded {
        EntryList list;
        ListFileState state;
        bool found = false; // the file exists and was read
        bool taken = false; // and is the list, whole
        std::exception_ptr failure;
    };
    Loaded names, dates;
    const auto load = [&](const std::string& path, Loaded& into) {
        try {
            std::optional<ListFileBytes> bytes = ReadListFileBytes(path, fileAccess, loadDigests);
            if (!bytes)
                return;
            into.found = true;
            TakeListFileBytes(std::move(*bytes), into.list, into.state);
            into.taken = true;
        } catch (...) {
            into.failure = std::current_exception();
        }
    };
    RunAtOnce(
        2, [&](std::size_t i) { load(i == 0 ? namePath : datePath, i == 0 ? names : dates); },
        WorthAThreadEach({namePath, datePath}));
    // A list that could not be taken whole keeps the entries found before it ran out of room.
    const auto use = [](Loaded& loaded, EntryList& list, ListFileState& state,
                        const char* fileName) {
        if (!loaded.found) {
            if (loaded.failure)
                std::rethrow_exception(loaded.failure);
            throw EFOpenError(fileName);
        }
        list = std::move(loaded.list);
        if (!loaded.taken)
            std::rethrow_exception(loaded.failure);
        state = loaded.state;
    };
    use(names, nameList, nameState_, NameFileName);
    use(dates, dateList, dateState_, DateFileName);
    beforeFailedSave_.reset();
    savePending_ = pending;
}

void PeopleLists::DropByteOrderMarks() {
    nameState_.byteOrderMark = false;
    dateState_.byteOrderMark = false;
}

std::ptrdiff_t PeopleLists::FindName(std::string_view text) const {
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

void RefuseIfPartial(const char* fileName, const std::optional<std::size_t>& nulOffset) {
    if (nulOffset)
        throw EPartialFileError(fileName, *nulOffset);
}

// The bytes of a list file that the check found changed: it may have changed again since, or
// gone.
ListFileBytes ReadChangedListFile(const char* fileName, ListFileAccess access) {
    std::optional<ListFileBytes> bytes = ReadListFileBytes(fileName, access);
    if (!bytes)
        throw EFOpenError(fileName);
    RefuseIfPartial(fileName, bytes->NulOffset());
    return std::move(*bytes);
}

} // namespace

PeopleLists::Change::Change(PeopleLists& lists, ChangeKind kind)
    : lists_(lists), lock_(LockMode::Exclusive, lists.lockWait) {
    RecoverInterruptedCommit();
    RemoveStaleTemporaries({NameFileName, DateFileName});
    // A save that could not replace its files writes nothing, and reads nothing either.
    ReplaceableTarget(NameFileName);
    ReplaceableTarget(DateFileName);
    // Only the digests at first: the files' bytes are needed only when they changed.
    std::optional<ListFileSummary> nameFile, dateFile;
    RunAtOnce(
        2,
        [&](std::size_t i) {
            if (i == 0)
                nameFile = SummarizeListFile(NameFileName);
            else
                dateFile = SummarizeListFile(DateFileName);
        },
        WorthAThreadEach({NameFileName, DateFileName}));
    RefuseIfPartial(NameFileName, nameFile ? nameFile->nulOffset : std::nullopt);
    RefuseIfPartial(DateFileName, dateFile ? dateFile->nulOffset : std::nullopt);

    const FileDigest nameDisk = nameFile ? nameFile->digest : MissingFile;
    const FileDigest dateDisk = dateFile ? dateFile->digest : MissingFile;
    nameOnDisk_ = nameDisk;
    dateOnDisk_ = dateDisk;
    if (ChangedOnDisk(lists_.nameState_, nameDisk) || ChangedOnDisk(lists_.dateState_, dateDisk)) {
        // Another program saved: its lists are the ones to change. Without either file the list
        // is new; with only one, pairing against it would mislead.
        if (!nameFile && dateFile)
            throw EFOpenError(NameFileName);
        if (nameFile && !dateFile)
            throw EFOpenError(DateFileName);
        EntryList names, dates;
        ListFileState nameState, dateState;
        nameState.lastSeen = dateState.lastSeen = MissingFile;
        if (nameFile) {
            ListFileBytes nameBytes = ReadChangedListFile(NameFileName, lists_.fileAccess);
            ListFileBytes dateBytes = ReadChangedListFile(DateFileName, lists_.fileAccess);
            nameOnDisk_ = nameBytes.Digest();
            dateOnDisk_ = dateBytes.Digest();
            TakeListFileBytes(std::move(nameBytes), names, nameState);
            TakeListFileBytes(std::move(dateBytes), dates, dateState);
        }
        lists_.nameList = std::move(names);
        lists_.dateList = std::move(dates);
        lists_.nameState_ = nameState;
        lists_.dateState_ = dateState;
        lists_.beforeFailedSave_.reset();
        listsReplaced_ = true;
    } else if (lists_.beforeFailedSave_) {
        lists_.nameList = std::move(lists_.beforeFailedSave_->first);
        lists_.dateList = std::move(lists_.beforeFailedSave_->second);
        lists_.beforeFailedSave_.reset();
        listsReplaced_ = true;
    }
    if (kind == ChangeKind::Any)
        before_.emplace(lists_.nameList, lists_.dateList);
    namesBefore_ = lists_.nameList.size();
    datesBefore_ = lists_.dateList.size();
}

void PeopleLists::Change::TakeBefore(EntryList& names, EntryList& dates) {
    if (before_) {
        names = std::move(before_->first);
        dates = std::move(before_->second);
    }
    CutBackTo(names, namesBefore_);
    CutBackTo(dates, datesBefore_);
}

void PeopleLists::Change::Apply(const std::function<void(PeopleLists&)>& change) {
    const ListFileState nameStateBefore = lists_.nameState_, dateStateBefore = lists_.dateState_;
    try {
        change(lists_);
    } catch (...) {
        TakeBefore(lists_.nameList, lists_.dateList);
        lists_.nameState_ = nameStateBefore;
        lists_.dateState_ = dateStateBefore;
        throw;
    }
}

SaveOutcome PeopleLists::Change::Save() {
    SaveOutcome outcome;
    try {
        outcome = lists_.SaveUnlocked(nameOnDisk_, dateOnDisk_);
    } catch (...) {
        // Rare: the copy of an appending change is made only now.
        std::pair<EntryList, EntryList> old{before_ ? EntryList() : lists_.nameList,
                                            before_ ? EntryList() : lists_.dateList};
        TakeBefore(old.first, old.second);
        lists_.beforeFailedSave_ = std::move(old);
        throw;
    }
    lists_.nameState_.lastSeen = outcome.saved[0];
    lists_.dateState_.lastSeen = outcome.saved[1];
    return outcome;
}

SaveOutcome PeopleLists::ChangePeopleLists(const std::function<void(PeopleLists&)>& change,
                                           ChangeKind kind) {
    Change steps(*this, kind);
    steps.Apply(change);
    return steps.Save();
}

void PeopleLists::AppendPerson(std::string_view name, DateValue value) {
    // Formatted first: a value that cannot be written leaves both lists as they were.
    const std::string dateText = FormatDateText(value, CurrentShortDateFormat(), YearDigits::Four);
    nameList.push_back(name);
    try {
        dateList.push_back(dateText);
    } catch (...) {
        nameList.pop_back();
        throw;
    }
}

SaveOutcome PeopleLists::AddPerson(std::string name, DateValue value) {
    return ChangePeopleLists([&](PeopleLists& lists) { lists.AppendPerson(name, value); },
                             ChangeKind::AppendsOnly);
}

void PeopleLists::SavePeopleLists() const {
    const ListsLock lock(LockMode::Exclusive, lockWait);
    RecoverInterruptedCommit();
    RemoveStaleTemporaries({NameFileName, DateFileName});
    SaveUnlocked();
}

SaveOutcome PeopleLists::SaveUnlocked(std::optional<FileDigest> nameOnDisk,
                                      std::optional<FileDigest> dateOnDisk) const {
    if (nameState_.nulOffset)
        throw EPartialFileError(NameFileName, *nameState_.nulOffset);
    if (dateState_.nulOffset)
        throw EPartialFileError(DateFileName, *dateState_.nulOffset);
    return SaveFilesTogether(
        {{NameFileName, SavedListPieces(nameList, nameState_.byteOrderMark), nameOnDisk},
         {DateFileName, SavedListPieces(dateList, dateState_.byteOrderMark), dateOnDisk}});
}

} // namespace keldora
