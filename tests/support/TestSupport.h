// What every test folder shares: a fresh temporary folder and its files, running a program or a
// body of code in a child process (as another user, with a limit on file sizes), a pinned
// locale, calendar days for readable tables, and the one check of a failure's kind and message.
#pragma once

#include <gmock/gmock.h>

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keldora::test {

// A fresh folder under the temporary folder, made the current one for as long as it lives, then
// removed with everything in it.
class TempFolder {
public:
    explicit TempFolder(std::string_view prefix = "keldora-test");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // Writes the file's bytes in the folder, or removes the file for nothing.
    void Put(const std::string& name, const std::optional<std::string>& bytes) const;
    // The file's bytes, or nothing when there is no such file.
    std::optional<std::string> Get(const std::string& name) const;

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

// A fresh folder under the temporary folder that the caller removes.
std::filesystem::path MakeTempFolder(std::string_view prefix);

// All bytes of a file, read in large pieces (some tests read many megabytes); empty when it
// cannot be opened.
std::string ReadBytes(const std::filesystem::path& file);
// Writes the file afresh; throws when it cannot be written whole.
void WriteBytes(const std::filesystem::path& file, std::string_view bytes);
// The names in a folder, sorted, one a line: what a failed save must not add to.
std::string FolderListing(const std::filesystem::path& folder);

// How a child process ended: its exit status, or the signal that ended it.
struct ChildEnd {
    int exitStatus = -1; // -1 when ended by a signal
    int signal = 0;
    bool Exited(int status) const { return exitStatus == status; }
};
ChildEnd WaitForChild(pid_t child);

// The user that tests run as when they run as root: root passes every permission check, so
// read-only files and folders would not be tried at all.
inline constexpr uid_t UnprivilegedUser = 65534; // nobody
inline constexpr gid_t UnprivilegedGroup = 65534;

// A user to run as, with the groups it belongs to.
struct Identity {
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;
};

// Ends this child process when its parent ends, so that a test ended from outside (a timeout)
// leaves no child saving or appending forever.
void DieWithParent();
// Gives folder and everything in it to the unprivileged user and becomes that user, when this
// process is root; then DieWithParent. Only for a child process: there is no way back.
void BecomeUnprivileged(const std::filesystem::path& folder);
// Becomes that user (only in a child process), then DieWithParent.
void BecomeUser(const Identity& identity);

// Runs body in a child process, after an optional limit on the size of the files it writes
// (writes past it fail with EFBIG, the signal being ignored); with unprivileged, as the
// unprivileged user (BecomeUnprivileged on the current folder). The child's exit status is
// body's result; an exception escaping body exits with 100.
struct ChildOptions {
    bool unprivileged = false;
    std::optional<long> maxFileBytes;
};
ChildEnd RunInChild(const std::function<int()>& body, const ChildOptions& options = {});

struct ProgramOptions {
    std::filesystem::path folder;     // where it runs; the current folder when empty
    bool unprivileged = false;        // as the unprivileged user (BecomeUnprivileged on folder)
    std::optional<Identity> as;       // in place of that: this user, changing no file's owner
    std::optional<long> maxFileBytes; // as in RunInChild
    std::vector<std::string> environment{"LC_ALL=C"}; // added to this process's environment
    std::filesystem::path stdoutPath; // standard output goes to this file instead, when given
};

struct ProgramRun {
    ChildEnd end;
    std::string out;
    std::string err;
};

// Runs program with args, standard input empty, and collects both of its outputs.
ProgramRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const ProgramOptions& options = {});
// Starts program with args, its output thrown away; the caller waits for it (WaitForChild) or
// ends it.
pid_t StartProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                   const ProgramOptions& options = {});

// The environment setting that points the locale functions at the locales built for the tests.
std::string TestLocalePath();

// Sets LC_ALL to a locale built for the tests (or "C") and reads its date format; restores the
// C locale afterwards.
class LocaleScope {
public:
    explicit LocaleScope(const std::string& name);
    ~LocaleScope();
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;
};

// The date value of a calendar day, for readable tables.
double Day(int year, unsigned month, unsigned day);

// The day as YYYY-MM-DD, written by snprintf rather than by the programs' own formatting, for the
// date arguments and the expected output of a test.
std::string IsoDateText(std::chrono::sys_days day);

// The one check of a failure: a call that throws kind Failure with exactly this message.
//     EXPECT_THAT([&] { lists.LoadPeopleLists(); },
//                 FailsWith<EFOpenError>("Cannot open file name.txt"));
// In a child process, where an expectation does not reach the test: testing::Value(call, ...).
template <class Failure> auto FailsWith(const std::string& message) {
    return ::testing::ThrowsMessage<Failure>(::testing::StrEq(message));
}

} // namespace keldora::test
