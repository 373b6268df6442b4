// The people lists: names and their birth dates as date texts, parallel by position, kept in
// name.txt and date.txt in the current folder.
#pragma once

#include "DateValue.h"
#include "ListFile.h"
#include "SafeSave.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace keldora {

inline constexpr const char* NameFileName = "name.txt";
inline constexpr const char* DateFileName = "date.txt";

// Position of the first entry equal to text without regard to letter case (EqualIgnoringCase),
// whole entries only; -1 when there is none.
std::ptrdiff_t FindName(const EntryList& list, std::string_view text);

// The entry at position, or the empty text when position is negative or past the end.
std::string DateTextAt(const EntryList& dates, std::ptrdiff_t position);

class PeopleLists {
public:
    PeopleLists() = default;
    PeopleLists(EntryList names, EntryList dates)
        : nameList(std::move(names)), dateList(std::move(dates)) {}

    // Replaces the name list from name.txt, then the date list from date.txt. A failure with
    // name.txt leaves both lists as they were; one with date.txt leaves the names replaced.
    // A byte-order mark at a file's start is read past, and the bytes from a NUL on are not
    // loaded; the file states tell of both.
    // Reads under the lists' shared lock. A save that a crash cut off between the files is first
    // finished or undone (RecoverInterruptedCommit); where this program may not write, the lists
    // are read as the save's record shows them whole (the side before it where that is at hand)
    // and SavePending tells so.
    void LoadPeopleLists();
    bool SavePending() const { return savePending_; }

    const ListFileState& NameFileState() const { return nameState_; }
    const ListFileState& DateFileState() const { return dateState_; }
    // Lets a caller (repair) drop a byte-order mark before a save.
    void DropByteOrderMarks();

    // The one locked read-check-change-save every writing command uses. Under the lists'
    // exclusive lock (ListsLock) it reads both files. When they differ (bytes) from what this
    // object last loaded or saved, or this object never did and they exist, its lists become
    // what is on disk (both missing: empty lists; one missing: EFOpenError, nothing written).
    // After a save that failed, the lists start again from before the failed change. Then it
    // calls change(*this) and saves both files or neither, and releases the lock. When change
    // throws, the lists are as before it and nothing is written; when the save fails, the lists
    // keep the change. A file on disk that holds a NUL is never saved over (EPartialFileError).
    // A change of kind AppendsOnly must only append to the lists: it is undone by cutting them
    // back to their lengths, where any other change is undone from a copy of both lists taken
    // before it (at a million people, 53 MB to copy on every add).
    enum class ChangeKind { Any, AppendsOnly };
    SaveOutcome ChangePeopleLists(const std::function<void(PeopleLists&)>& change,
                                  ChangeKind kind = ChangeKind::Any);

    // ChangePeopleLists in its steps, for a caller that shows the lists as they change. While it
    // lives it holds the lock; it starts by reading and checking the files, the caller then
    // changes the lists (each change whole or not at all, as AppendPerson does; of the kind
    // given) and calls Save. Left without Save it writes nothing and leaves the lists as they are.
    class Change {
    public:
        explicit Change(PeopleLists& lists, ChangeKind kind = ChangeKind::Any);
        Change(const Change&) = delete;
        Change& operator=(const Change&) = delete;

        // Whether the check replaced the lists (another program had changed the files, or a
        // failed save's change was undone): a view of the lists must then show them afresh.
        bool ListsReplaced() const { return listsReplaced_; }
        // Saves both files or neither. When the save fails the lists keep the change, and the
        // next Change starts again from before it.
        SaveOutcome Save();

    private:
        friend class PeopleLists;
        // Runs change on the lists; when it throws they are as before it.
        void Apply(const std::function<void(PeopleLists&)>& change);
        // The lists as they were before the change, from the copy or by cutting the appended
        // entries; once only.
        void TakeBefore(EntryList& names, EntryList& dates);

        PeopleLists& lists_;
        ListsLock lock_;
        // What the files held when the change began, for the commit's record.
        FileDigest nameOnDisk_;
        FileDigest dateOnDisk_;
        bool listsReplaced_ = false;
        std::optional<std::pair<EntryList, EntryList>> before_; // for a change of any kind
        std::size_t namesBefore_ = 0;
        std::size_t datesBefore_ = 0;
    };

    std::ptrdiff_t FindName(std::string_view text) const;
    std::string DateTextAt(std::ptrdiff_t position) const;

    // ChangePeopleLists with AppendPerson as its change.
    SaveOutcome AddPerson(std::string name, DateValue value);
    // Appends the name and the date text of the value (four-digit years) to the lists, and saves
    // nothing: AddPerson's change. A value that cannot be written changes nothing.
    void AppendPerson(std::string_view name, DateValue value);

    // Writes both files as the lists stand, under the lock, both or neither, with no check of
    // what is on disk. Refuses (EPartialFileError) when a file did not load whole.
    void SavePeopleLists() const;

    EntryList nameList;
    EntryList dateList;
    // How long a load or a change waits for another program to let go of the lists.
    std::chrono::milliseconds lockWait = DefaultListsLockWait;
    // How a load, and a change that finds the files changed, bring the files into memory. Map
    // suits a program that reads or changes the lists once and ends; one that keeps them for long
    // (the window) reads them, as another program may cut a file short under a mapping, which
    // raises SIGBUS (FileMapping).
    ListFileAccess fileAccess = ListFileAccess::Read;
    // Whether a load takes the files' digests, by which a change of these lists tells whether
    // another program saved meanwhile. Lists only shown and never changed need none; a change of
    // lists loaded without them reads the files again first, as after another program's save.
    ListFileDigest loadDigests = ListFileDigest::Taken;

private:
    // Saves both files; the caller holds the lock. What the files hold now, where the caller
    // knows it, goes into the commit's record without reading them again.
    SaveOutcome SaveUnlocked(std::optional<FileDigest> nameOnDisk = {},
                             std::optional<FileDigest> dateOnDisk = {}) const;

    ListFileState nameState_;
    ListFileState dateState_;
    // The lists before a change whose save failed: the next change starts from them, so that a
    // retried change is not made twice.
    std::optional<std::pair<EntryList, EntryList>> beforeFailedSave_;
    bool savePending_ = false;
};

} // namespace keldora
