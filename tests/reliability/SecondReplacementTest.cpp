// A save whose second file may not be replaced, though name.txt may: date.txt of another user in
// a shared sticky folder, append-only, bind-mounted, or its rename failing. The save must leave
// both files exactly as they were and say which file it could not replace; a name.txt replaced
// alone would put every later person beside the previous one's date.
#include "ReliabilitySupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace keldora {
namespace {

namespace fs = std::filesystem;

// What a row did to the folder, undone before it is removed.
using Undo = std::vector<std::function<void()>>;

// Turns the folder that holds the lists into one where date.txt may not be replaced; returns why
// the row cannot be tried here, or nothing.
using Setup = std::function<std::optional<std::string>(Undo&)>;

struct Refusal {
    const char* name;
    Setup setup;
    // The call-faults library fails the second rename of a list file, date.txt's.
    bool failSecondRename = false;
};

void PrintTo(const Refusal& refusal, std::ostream* out) {
    *out << refusal.name;
}

bool IsRoot() {
    return ::geteuid() == 0;
}

// The folder and both files become the unprivileged user's, as a list of that user's own.
void GiveToUnprivileged() {
    for (const char* path : {".", "name.txt", "date.txt"})
        if (::lchown(path, test::UnprivilegedUser, test::UnprivilegedGroup) != 0)
            throw std::runtime_error(std::string("cannot give away ") + path);
}

// Sets or clears the append-only flag; the error number when the file system refuses.
int SetAppendOnly(const char* path, bool on) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    int flags = 0;
    int error = 0;
    if (fd < 0 || ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0)
        error = errno;
    flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
    if (error == 0 && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0)
        error = errno;
    if (fd >= 0)
        ::close(fd);
    return error;
}

const Refusal Refusals[] = {
    // A shared folder: everyone may add files, each may replace only their own. date.txt is
    // root's, writable by all, so that writing to it is allowed and replacing it is not.
    {"StickyFolderDateOfAnotherUser",
     [](Undo&) -> std::optional<std::string> {
         if (!IsRoot())
             return "giving the files to two users needs root";
         fs::permissions(".", fs::perms::all | fs::perms::sticky_bit);
         if (::lchown("name.txt", test::UnprivilegedUser, test::UnprivilegedGroup) != 0)
             throw std::runtime_error("cannot give away name.txt");
         fs::permissions("date.txt", fs::perms::owner_read | fs::perms::owner_write |
                                         fs::perms::group_read | fs::perms::group_write |
                                         fs::perms::others_read | fs::perms::others_write);
         return std::nullopt;
     }},
    {"AppendOnlyDate",
     [](Undo& undo) -> std::optional<std::string> {
         if (!IsRoot())
             return "setting the append-only flag needs root";
         GiveToUnprivileged();
         const fs::path date = fs::absolute("date.txt");
         if (const int error = SetAppendOnly("date.txt", true))
             return std::string("this file system keeps no append-only flag: ") +
                    std::strerror(error);
         undo.push_back([date] { SetAppendOnly(date.c_str(), false); });
         return std::nullopt;
     }},
    // Another file mounted over date.txt: the same bytes, and no rename may replace it.
    {"BindMountedDate",
     [](Undo& undo) -> std::optional<std::string> {
         if (!IsRoot())
             return "a bind mount needs root";
         GiveToUnprivileged();
         fs::copy_file("date.txt", "mounted-date.txt");
         if (::lchown("mounted-date.txt", test::UnprivilegedUser, test::UnprivilegedGroup) != 0)
             throw std::runtime_error("cannot give away mounted-date.txt");
         const fs::path date = fs::absolute("date.txt");
         if (::mount("mounted-date.txt", "date.txt", nullptr, MS_BIND, nullptr) != 0)
             return std::string("cannot bind-mount a file here: ") + std::strerror(errno);
         undo.push_back([date] { ::umount2(date.c_str(), MNT_DETACH); });
         return std::nullopt;
     }},
    {"EioOnTheSecondRename",
     [](Undo&) -> std::optional<std::string> {
         if (IsRoot())
             GiveToUnprivileged();
         return std::nullopt;
     },
     true},
};

class SecondReplacementTest : public ::testing::TestWithParam<Refusal> {
protected:
    void TearDown() override {
        for (auto step = undo.rbegin(); step != undo.rend(); ++step)
            (*step)();
    }

    test::TempFolder folder;
    Undo undo;
};

TEST_P(SecondReplacementTest, LeavesBothFilesAsTheyWere) {
    const Refusal& refusal = GetParam();
    test::WriteBytes("name.txt", "Anna\r\nBoris\r\nVera\r\n");
    test::WriteBytes("date.txt", "05/26/1989\r\n03/06/1989\r\n12/01/1990\r\n");
    if (const std::optional<std::string> reason = refusal.setup(undo))
        GTEST_SKIP() << *reason;
    const auto before = test::FolderFiles(".");

    test::ProgramOptions options;
    if (IsRoot())
        options.as = test::Identity{test::UnprivilegedUser, test::UnprivilegedGroup, {}};
    if (refusal.failSecondRename)
        for (std::string& setting : test::FaultEnvironment({.at = 2,
                                    .fail = true,
                                    .folder = fs::current_path(),
                                    .names = {"name.txt", "date.txt"},
                                    .calls = {"rename", "renameat", "renameat2"}}))
            options.environment.push_back(std::move(setting));
    // The first person out: every later one moves up a line in both files, or in neither.
    const test::ProgramRun run =
        test::RunProgram(test::CliProgram(), {"remove", "--position", "0"}, options);

    EXPECT_TRUE(run.end.Exited(1))
        << "exit " << run.end.exitStatus << ", signal " << run.end.signal << ", " << run.err;
    EXPECT_EQ(run.err, "Cannot create file date.txt.\n");
    EXPECT_EQ(test::FolderFiles("."), before);
}

std::string RefusalName(const ::testing::TestParamInfo<Refusal>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Refusals, SecondReplacementTest, ::testing::ValuesIn(Refusals),
                         RefusalName);

} // namespace
} // namespace keldora
