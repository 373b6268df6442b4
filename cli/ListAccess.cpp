/*
 * Loads and changes the people lists through mapped files and holds what goes with that: a SIGBUS
 * handler for a file cut short, warnings about saves, and conversion of names to and from UTF-8.
 * MapListFiles has to run before a load, as it both installs the handler and switches the lists to
 * mapping; LoadLists and ChangeLists do so themselves.
 */
#include "ListAccess.h"

#include "Charset.h"
#include "Errors.h"
#include "FileMapping.h"
#include "Translate.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <list>

namespace keldora::cli {

namespace {

// The message of a list file cut short, before and after its name: translated before the
// handler may need it, where nothing may allocate.
std::string cutShortBefore, cutShortAfter;

// Uses plain write, which a signal handler may call, where stdio is not allowed. write may take
// only part of the text, so the loop goes on with the rest: 4 of 10 bytes taken leaves 6. On an
// error it gives up, as there is nowhere left to report it.
void WriteToStandardError(const char* text) {
    for (std::size_t left = std::strlen(text); left > 0;) {
        const ssize_t written = ::write(STDERR_FILENO, text, left);
        if (written <= 0)
            return;
        text += written;
        left -= static_cast<std::size_t>(written);
    }
}

// Runs inside the signal, so it may only use the texts prepared beforehand and calls such as write
// and _exit. _exit skips destructors and exit handlers, which could touch the broken mapping
// again.
void OnBusError(int, siginfo_t* info, void*) {
    const char* const fileName = MappedFileAt(info->si_addr);
    // Any other fault: the handler is gone (SA_RESETHAND), and the fault repeats as it would have.
    if (!fileName)
        return;
    WriteToStandardError(cutShortBefore.c_str());
    WriteToStandardError(fileName);
    WriteToStandardError(cutShortAfter.c_str());
    ::_exit(1);
}

bool IsMissing(const char* fileName) {
    std::error_code error;
    // symlink_status does not follow links, so a dangling link counts as present. A folder that
    // cannot be searched gives an error other than not_found, so that is not taken for an empty
    // list either.
    return std::filesystem::symlink_status(fileName, error).type() ==
           std::filesystem::file_type::not_found;
}

} // namespace

PeopleLists LoadLists(bool emptyWhenMissing) {
    PeopleLists lists;
    // Both files have to be missing. With just one of them gone the load goes on, so that half a
    // list is not passed off as a new one.
    if (emptyWhenMissing && IsMissing(NameFileName) && IsMissing(DateFileName))
        return lists;
    MapListFiles(lists);
    lists.loadDigests = ListFileDigest::Skipped;
    lists.LoadPeopleLists();
    WarnIfSavePending(lists);
    return lists;
}

PeopleLists& KeepUntilExit(PeopleLists lists) {
    // The list is never deleted, so no destructor runs at exit. std::list leaves its elements
    // where they are when it grows, which keeps references from earlier calls valid.
    static auto* const kept = new std::list<PeopleLists>;
    return kept->emplace_back(std::move(lists));
}

void MapListFiles(PeopleLists& lists) {
    // The initialiser of a local static runs once, even with several threads; later calls only
    // reuse its result.
    static const bool handled = [] {
        const std::string message =
            _("%s was cut short by another program while it was read; nothing was changed.\n");
        // Splits the translated message around the file name. Should a translation lack %s, the
        // whole message becomes the first part and the name simply follows it.
        const std::size_t name = message.find("%s");
        cutShortBefore = message.substr(0, name);
        cutShortAfter = name == std::string::npos ? std::string() : message.substr(name + 2);
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        // SA_SIGINFO hands the handler the faulting address, without which it could not tell which
        // file was cut short.
        action.sa_flags = static_cast<int>(SA_SIGINFO | SA_RESETHAND);
        sigemptyset(&action.sa_mask);
        return ::sigaction(SIGBUS, &action, nullptr) == 0;
    }();
    // Without the handler the lists keep their own way of reading, so a cut file cannot kill the
    // program through a mapping made here.
    if (handled)
        lists.fileAccess = ListFileAccess::Map;
}

void ChangeLists(const std::function<void(PeopleLists&)>& change) {
    PeopleLists lists;
    MapListFiles(lists);
    WarnIfNotDurable(lists.ChangePeopleLists(change));
}

void WarnIfNotDurable(const SaveOutcome& outcome) {
    if (outcome.durable)
        return;
    std::fputs(_("Warning: name.txt and date.txt were saved, but their folder could not be flushed "
                 "to the disk: a power cut now might bring back the lists as they were.\n"),
               stderr);
}

void WarnIfSavePending(const PeopleLists& lists) {
    if (!lists.SavePending())
        return;
    std::fputs(_("Warning: a save of name.txt and date.txt was cut off, and this program may not "
                 "finish it here: the lists are shown as they were before it. A program that may "
                 "write in this folder finishes it.\n"),
               stderr);
}

struct FileText::Converters {
    CharsetConverter toUtf8;
    CharsetConverter fromUtf8;
};

// No converters means that bytes pass unchanged. ANSI_X3.4-1968 is the name glibc gives the C
// locale's character set.
FileText::FileText() {
    const std::string charset = LocaleCharset();
    if (charset != "UTF-8" && charset != "ANSI_X3.4-1968")
        converters_.reset(new Converters{{charset, "UTF-8"}, {"UTF-8", charset}});
}

// Defined here because unique_ptr needs the complete Converters type to delete it.
FileText::~FileText() = default;

std::string FileText::ToUtf8(std::string_view listed) {
    return converters_ ? converters_->toUtf8.Convert(listed) : std::string(listed);
}

std::string_view FileText::ToUtf8(std::string_view listed, std::string& scratch) {
    if (!converters_)
        return listed;
    // The view returned holds only until scratch is changed or destroyed, so a caller that reuses
    // scratch for the next name must be done with this one.
    scratch = converters_->toUtf8.Convert(listed);
    return scratch;
}

std::string FileText::FromUtf8(std::string_view text) {
    return converters_ ? converters_->fromUtf8.Convert(text) : std::string(text);
}

std::chrono::year_month_day LocalToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    using namespace std::chrono;
    // tm_year counts from 1900 and tm_mon from 0: 29 February 2024 arrives as 124, 1 and 29.
    return year_month_day{year{local.tm_year + 1900},
                          month{static_cast<unsigned>(local.tm_mon + 1)},
                          day{static_cast<unsigned>(local.tm_mday)}};
}

std::string Shown(std::string_view entry) {
    return ShownEntry(entry);
}

} // namespace keldora::cli
