// The list commands map the list files: another program that cuts one short meanwhile ends the
// command with a message, not with SIGBUS.
#include "ListAccess.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

namespace keldora::cli {
namespace {

TEST(MappedListsDeathTest, AFileCutShortWhileMappedEndsTheCommandSayingSo) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    test::TempFolder folder;
    std::string names, dates;
    for (int i = 0; i < 100000; ++i) {
        names += "Person " + std::to_string(i) + "\r\n";
        dates += "01/02/1990\r\n";
    }
    const auto readCutShort = [&](const char* fileName) {
        test::WriteBytes("name.txt", names);
        test::WriteBytes("date.txt", dates);
        PeopleLists lists;
        MapListFiles(lists);
        lists.LoadPeopleLists();
        if (::truncate(fileName, 0) != 0)
            std::_Exit(3);
        const EntryList& list =
            std::string(fileName) == "name.txt" ? lists.nameList : lists.dateList;
        std::size_t sum = 0;
        for (const std::string_view entry : list)
            sum += static_cast<unsigned char>(entry[0]);
        std::_Exit(sum > 0 ? 0 : 4); // all read, as if the file were whole: no fault
    };
    EXPECT_EXIT(readCutShort("name.txt"), ::testing::ExitedWithCode(1),
                "^name\\.txt was cut short by another program while it was read; nothing was "
                "changed\\.\n$");
    EXPECT_EXIT(readCutShort("date.txt"), ::testing::ExitedWithCode(1),
                "^date\\.txt was cut short by another program while it was read");
}

} // namespace
} // namespace keldora::cli
