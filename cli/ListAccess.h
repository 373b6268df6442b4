// The people lists as the list commands use them: loaded with what the load saw of each file,
// and changed only through the one locked, both-or-neither save.
#pragma once

#include "ListCheck.h"
#include "PeopleLists.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace keldora::cli {

// Loads both lists; their file states tell what else the files held (a byte-order mark, a NUL).
// A folder with neither file is an empty list when emptyWhenMissing (a list not begun yet:
// import starts it as add does); otherwise the load's failure stands. The files are mapped
// (MapListFiles), as by ChangeLists, and not digested: the lists are for a command that only
// reads them (a change of them would read the files again first).
PeopleLists LoadLists(bool emptyWhenMissing = false);

// The lists, kept until the program ends, when the system frees them at once: unmapping a long
// list's files and freeing its line ends while the kept threads still run on other cores took
// 2 ms of ranking a million people and 1.5 ms of compat. A program runs a command or two, so
// this holds a list or two. The reference stays valid until the program ends.
PeopleLists& KeepUntilExit(PeopleLists lists);

// Has the lists' loads and changes map the files, as suits a command that reads or changes them
// once and ends (a change appends to the mapped bytes in place: at a million people no 37 MB of
// fresh memory to fill first). Should another program cut a mapped file short before the save
// replaced it, the command ends saying so (exit status 1) instead of dying of SIGBUS; nothing is
// changed then: a save reads the mapped bytes only before it replaces any file, and a file it
// replaced is no longer under any name another program could cut short.
void MapListFiles(PeopleLists& lists);

// The lists' one locked read-check-change-save (PeopleLists::ChangePeopleLists): change runs on
// the lists as they stand on disk under the lock, then both files are saved, or neither when
// change throws. A folder with neither file starts a new list.
void ChangeLists(const std::function<void(PeopleLists&)>& change);

// Tells on standard error what a save that did not fail still leaves open: folders that could not
// be flushed after the files were replaced. The save stands; the exit status stays 0.
void WarnIfNotDurable(const SaveOutcome& outcome);
// Tells on standard error that the lists were read as an interrupted save's record has them,
// since this program could not finish or undo it here.
void WarnIfSavePending(const PeopleLists& lists);

// Names between the lists' character set (the locale's) and the UTF-8 of the files of other
// programs. A UTF-8 locale, and the C locale, which says nothing of bytes beyond ASCII, pass the
// bytes as they are; any other set is converted. Throws ECharsetError for a name that does not
// convert.
class FileText {
public:
    FileText();
    ~FileText();
    FileText(const FileText&) = delete;
    FileText& operator=(const FileText&) = delete;
    std::string ToUtf8(std::string_view listed);
    // The same without a copy where the bytes pass as they are: a view of listed, else of
    // scratch, which holds the converted name.
    std::string_view ToUtf8(std::string_view listed, std::string& scratch);
    std::string FromUtf8(std::string_view text);

private:
    struct Converters;
    std::unique_ptr<Converters> converters_;
};

// Today by the local clock.
std::chrono::year_month_day LocalToday();

// A name or a date text as a message shows it: control characters as \xNN.
std::string Shown(std::string_view entry);

} // namespace keldora::cli
