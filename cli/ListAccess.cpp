#include "ListAccess.h"

#include "Charset.h"
#include "Errors.h"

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
    return lists;
}

void ChangeLists(const std::function<void(PeopleLists&)>& change) {
    PeopleLists lists;
    lists.ChangePeopleLists(change);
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

std::string FileText::FromUtf8(std::string_view text) {
    return converters_ ? converters_->fromUtf8.Convert(text) : std::string(text);
}

std::chrono::year_month_day LocalToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    using namespace std::chrono;
    return year_month_day{year{local.tm_year + 1900}, month{static_cast<unsigned>(local.tm_mon + 1)},
                          day{static_cast<unsigned>(local.tm_mday)}};
}

std::string Shown(std::string_view entry) {
    return ShownEntry(entry);
}

} // namespace keldora::cli
