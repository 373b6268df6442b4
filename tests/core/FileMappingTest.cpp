// A long file mapped into memory: its page entries dropped at once, before the process ends or as
// the mapping goes, leave every byte read as the file holds it.
#include "FileMapping.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <string>

namespace keldora {
namespace {

TEST(FileMappingTest, ALongMappingDroppedAtOnceStillReadsTheFilesBytes) {
    // Past the size from which the entries are dropped on several threads: a file with holes,
    // which takes no disk, with known bytes at the start, in the middle and at the end.
    constexpr std::size_t Size = std::size_t{80} << 20;
    const test::TempFolder folder;
    const std::string path = (folder.Path() / "name.txt").string();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    constexpr std::array<std::size_t, 4> Places{0, Size / 2 - 1, Size / 2 + 4096, Size - 1};
    for (const std::size_t place : Places) {
        const char byte = static_cast<char>('a' + place % 23);
        ASSERT_EQ(::pwrite(fd, &byte, 1, static_cast<off_t>(place)), 1);
    }
    {
        FileMapping mapping = FileMapping::Map(fd, Size, 4096, "name.txt");
        ASSERT_TRUE(mapping);
        for (const std::size_t place : Places)
            EXPECT_EQ(mapping.data()[place], static_cast<char>('a' + place % 23));
        // A change of this process's copy is let go of with the entries.
        mapping.data()[Places[1]] = '!';
        DropMappedPagesBeforeExit();
        for (const std::size_t place : Places)
            EXPECT_EQ(mapping.data()[place], static_cast<char>('a' + place % 23)) << place;
        EXPECT_EQ(mapping.data()[1], '\0');
        // And once more as the mapping goes (its room after the file too).
        mapping.data()[Places[2]] = '!';
    }
    char first = 0;
    ASSERT_EQ(::pread(fd, &first, 1, 0), 1);
    EXPECT_EQ(first, 'a');
    ::close(fd);
}

} // namespace
} // namespace keldora
