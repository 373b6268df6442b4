// Helpers shared by the core tests: a fresh working folder, file bytes, and a pinned locale.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace keldora::test {

// Makes a fresh temporary folder the current one for the length of a test, then removes it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

std::string ReadBytes(const std::filesystem::path& file);
void WriteBytes(const std::filesystem::path& file, const std::string& bytes);
// The names in a folder, sorted: what a failed save must not add to.
std::string FolderListing(const std::filesystem::path& folder);

// Sets LC_ALL to a locale built for the tests (or "C") and reads its date format; restores the
// C locale afterwards.
class LocaleScope {
public:
    explicit LocaleScope(const std::string& name);
    ~LocaleScope();
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;
};

// Runs body in a child process whose files may grow to at most maxFileBytes (writes past it fail
// with EFBIG, the signal being ignored); returns the child's exit status, or -1 if it crashed.
int RunWithFileSizeLimit(long maxFileBytes, const std::function<int()>& body);

// The date value of a calendar day, for readable tables.
double Day(int year, unsigned month, unsigned day);

} // namespace keldora::test
