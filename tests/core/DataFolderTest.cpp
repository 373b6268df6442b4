// The lists' folder of a window started from the menu: where it is, and that it is made the
// user's own on the first start.
#include "DataFolder.h"
#include "Errors.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace keldora::test {
namespace {

// An unset, empty or relative XDG_DATA_HOME is passed over in favour of the home folder. With no
// usable home either, the result is an empty path.
TEST(DataFolderTest, XdgDataHomeFirstThenTheHomeFolder) {
    const struct {
        const char* xdgDataHome;
        const char* home;
        std::filesystem::path folder;
    } rows[] = {
        {"/data", "/home/anna", "/data/keldora"},
        {nullptr, "/home/anna", "/home/anna/.local/share/keldora"},
        {"", "/home/anna", "/home/anna/.local/share/keldora"},
        {"relative/data", "/home/anna", "/home/anna/.local/share/keldora"},
        {nullptr, nullptr, ""},
        {nullptr, "", ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(MenuListsFolder(row.xdgDataHome, row.home), row.folder)
            << (row.xdgDataHome ? row.xdgDataHome : "(unset)") << " "
            << (row.home ? row.home : "(unset)");
}

// EnterMenuListsFolder works on the environment and the current directory, both shared by the
// whole process, so the fixture clears one variable before each test and restores HOME afterwards.
class EnterMenuListsFolderTest : public testing::Test {
protected:
    // A value set where the tests run would otherwise win over the HOME that a test sets.
    void SetUp() override { ::unsetenv("XDG_DATA_HOME"); }
    void TearDown() override {
        if (home_)
            ::setenv("HOME", home_->c_str(), 1);
        else
            ::unsetenv("HOME");
    }
    // The mask drops the file type and keeps the permission bits. If stat fails, the test is
    // marked as failed and the zeroed struct gives 0.
    static mode_t ModeOf(const std::filesystem::path& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return st.st_mode & 07777;
    }
    TempFolder folder_;

private:
    // Read while the fixture is constructed, before a test changes HOME. The text is copied
    // because a later setenv may invalidate the pointer from getenv, and the optional keeps an
    // unset variable apart from an empty one.
    std::optional<std::string> home_ =
        std::getenv("HOME") ? std::optional<std::string>(std::getenv("HOME")) : std::nullopt;
};

TEST_F(EnterMenuListsFolderTest, MadeTheUsersOwnOnTheFirstStartAndKeptAfter) {
    // Taken before the call, which changes the current directory.
    const std::filesystem::path home = std::filesystem::current_path();
    ::setenv("HOME", home.c_str(), 1);
    EnterMenuListsFolder();
    const std::filesystem::path lists = home / ".local/share/keldora";
    EXPECT_EQ(std::filesystem::current_path(), lists);
    // The folders created on the way get owner-only rights too, not just the last one.
    for (const auto& made : {home / ".local", home / ".local/share", lists})
        EXPECT_EQ(ModeOf(made), 0700u) << made;

    // A folder the user made with other rights keeps them; the lists in it stay.
    std::filesystem::permissions(lists, std::filesystem::perms(0750));
    std::ofstream(lists / "name.txt") << "Anna\r\n";
    // Leaves the lists folder, so that the second call has to enter it again by itself.
    std::filesystem::current_path(home);
    EnterMenuListsFolder();
    EXPECT_EQ(std::filesystem::current_path(), lists);
    EXPECT_EQ(ModeOf(lists), 0750u);
    // The relative name is found only if the call entered the folder and left its content alone.
    EXPECT_TRUE(std::filesystem::exists("name.txt"));
}

TEST_F(EnterMenuListsFolderTest, XdgDataHomeIsMadeWhereItIsMissing) {
    // Neither of these two levels exists yet, so the call has to make both and then its own folder
    // inside them.
    const std::filesystem::path data = std::filesystem::current_path() / "data" / "deep";
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    EnterMenuListsFolder();
    EXPECT_EQ(std::filesystem::current_path(), data / "keldora");
    EXPECT_EQ(ModeOf(data / "keldora"), 0700u);
}

TEST_F(EnterMenuListsFolderTest, FailsWithTheFolderAndTheReason) {
    const std::filesystem::path data = std::filesystem::current_path();
    // A plain file takes the name that the folder needs, so it can be neither created nor entered.
    std::ofstream(data / "keldora") << "a file, not a folder";
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    EXPECT_THAT([] { EnterMenuListsFolder(); },
                FailsWith<EKeldoraError>("Cannot use the folder " + (data / "keldora").string() +
                                         " for the lists: Not a directory"));
    // A failed call leaves the current directory as it was.
    EXPECT_EQ(std::filesystem::current_path(), data);
}

} // namespace
} // namespace keldora::test
