/*
 * Changes process-wide state for a test and puts it back, and gives tests small file and date
 * helpers. TempFolder moves the current folder and LocaleScope the locale, so both affect code
 * that never sees the object. RunWithFileSizeLimit confines its change to a forked child instead.
 */
#include "TestSupport.h"

#include "DateValue.h"
#include "ShortDateFormat.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace keldora::test {

namespace fs = std::filesystem;

TempFolder::TempFolder() : previous_(fs::current_path()) {
    std::string pattern = (fs::temp_directory_path() / "keldora-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so the buffer must be writable and afterwards
    // holds the real name.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    fs::current_path(path_);
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // Leaves the folder before deleting it; otherwise the process would stand in a removed folder
    // and the next TempFolder could not read its current path.
    fs::current_path(previous_, ignored);
    fs::remove_all(path_, ignored);
}

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string FolderListing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified; sorting lets listings be compared as text.
    std::sort(names.begin(), names.end());
    std::ostringstream out;
    for (const auto& name : names)
        out << name << '\n';
    return out.str();
}

LocaleScope::LocaleScope(const std::string& name) {
    if (name != "C") {
        ::setenv("LOCPATH", KELDORA_TEST_LOCPATH, 1);
    }
    if (std::setlocale(LC_ALL, name.c_str()) == nullptr)
        throw std::runtime_error("locale not available: " + name);
    // Must follow setlocale, since the stored format does not change with the locale by itself.
    ReadShortDateFormat();
}

LocaleScope::~LocaleScope() {
    // Goes to C, not to the locale set before, so scopes should not be nested.
    std::setlocale(LC_ALL, "C");
    ReadShortDateFormat();
}

int RunWithFileSizeLimit(long maxFileBytes, const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{static_cast<rlim_t>(maxFileBytes), static_cast<rlim_t>(maxFileBytes)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        int status = 3;
        try {
            status = body();
        } catch (...) {
            status = 4;
        }
        // Ends the child here without running destructors or exit handlers, which would otherwise
        // delete the parent's temporary folder or carry on with its tests.
        std::_Exit(status);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double Day(int year, unsigned month, unsigned day) {
    return EncodeDateValue(std::chrono::year{year} / month / day);
}

} // namespace keldora::test
