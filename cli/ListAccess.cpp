#include "ListAccess.h"

#include "Charset.h"
#include "Errors.h"
#include "Translate.h"

#include <cstdio>
#include <ctime>
#include <filesystem>

namespace keldora::cli {

namespace {

bool IsMissing(const char* fileName) {
    std::error_code error;
    return std::filesystem::symlink_status(fileName, error).type() ==
           std::filesystem::file_type::not_found;
}

} // namespace

PeopleLists LoadLists(bool emptyWhenMissing) {
    PeopleLists lists;
    if (emptyWhenMissing && IsMissing(NameFileName) && IsMissing(DateFileName))
        return lists;
    lists.LoadPeopleLists();
    WarnIfSavePending(lists);
    return lists;
}

void ChangeLists(const std::function<void(PeopleLists&)>& change) {
    PeopleLists lists;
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

FileText::FileText() {
    const std::string charset = LocaleCharset();
    if (charset != "UTF-8" && charset != "ANSI_X3.4-1968")
        converters_.reset(new Converters{{charset, "UTF-8"}, {"UTF-8", charset}});
}

FileText::~FileText() = default;

std::string FileText::ToUtf8(std::string_view listed) {
    return converters_ ? converters_->toUtf8.Convert(listed) : std::string(listed);
}

std::string_view FileText::ToUtf8(std::string_view listed, std::string& scratch) {
    if (!converters_)
        return listed;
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
    return year_month_day{year{local.tm_year + 1900},
                          month{static_cast<unsigned>(local.tm_mon + 1)},
                          day{static_cast<unsigned>(local.tm_mday)}};
}

std::string Shown(std::string_view entry) {
    return ShownEntry(entry);
}

} // namespace keldora::cli
