// Large and odd list files: a 100 MB file, one 10 MB line, a million empty lines, CR-only and
// LF CR line ends, bytes that are not UTF-8, a file that grows while it is read. Each loads
// without a crash into the entries the line rules give, saves back in the CR LF form and loads
// the same again, and the memory the load takes stays within a small multiple of the file.
#include "ListFile.h"
#include "ListFiles.h"
#include "ReliabilitySupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <thread>

namespace keldora {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t MiB = 1024 * 1024;

// An entry of the loaded list that the test knows in advance.
struct KnownEntry {
    std::size_t position;
    std::string text;
};

struct LargeInput {
    const char* name;
    std::size_t size;                   // bytes of the file
    std::function<std::string()> chunk; // the file is these pieces, repeated and cut at size
    std::size_t entries;                // the entries it must load as
    std::vector<KnownEntry> known;
};

// Pieces of numbered lines: the piece-maker keeps its count between calls.
std::function<std::string()> NumberedLines(const char* format, std::size_t perPiece = 4096) {
    return [format, perPiece, next = std::size_t{0}]() mutable {
        std::string piece;
        char line[128];
        for (std::size_t i = 0; i < perPiece; ++i, ++next) {
            const int length = std::snprintf(line, sizeof line, format, next);
            piece.append(line, static_cast<std::size_t>(length));
        }
        return piece;
    };
}

std::function<std::string()> Repeated(std::string text) {
    return [piece = [&] {
        std::string repeated;
        while (repeated.size() < MiB)
            repeated += text;
        return repeated;
    }()] { return piece; };
}

// Every byte value but NUL, CR and LF alone on a line, then sequences a UTF-8 decoder refuses:
// a lone continuation byte, an overlong form, a surrogate, a truncated sequence, 0xFE 0xFF.
std::string NotUtf8Bytes() {
    std::string bytes;
    for (int b = 1; b < 256; ++b)
        if (b != '\r' && b != '\n')
            bytes += std::string(1, static_cast<char>(b)) + "\r\n";
    bytes += "\x80\r\n\xc0\xaf\r\n\xed\xa0\x80\r\n\xe2\x82\r\n\xfe\xff\r\n";
    return bytes;
}

constexpr const char* BigLine = "Person %08zu of big list\r\n";
constexpr std::size_t BigLineLength = 29;
constexpr std::size_t BigLines = 100 * MiB / BigLineLength;

std::string BigEntry(std::size_t n) {
    std::string line(64, '\0');
    line.resize(static_cast<std::size_t>(std::snprintf(line.data(), line.size(), BigLine, n)) - 2);
    return line;
}

const LargeInput LargeInputs[] = {
    {"OneHundredMegabytes",
     BigLines* BigLineLength,
     NumberedLines(BigLine),
     BigLines,
     {{0, BigEntry(0)},
      {BigLines / 2, BigEntry(BigLines / 2)},
      {BigLines - 1, BigEntry(BigLines - 1)}}},
    {"OneTenMegabyteLine",
     10 * MiB,
     Repeated("0123456789abcdef"),
     1,
     {{0,
       [] {
           std::string line;
           while (line.size() < 10 * MiB)
               line += "0123456789abcdef";
           return line;
       }()}}},
    {"MillionEmptyLinesCrLf", 2'000'000, Repeated("\r\n"), 1'000'000, {{999'999, ""}}},
    {"MillionEmptyLinesLf", 1'000'000, Repeated("\n"), 1'000'000, {{999'999, ""}}},
    {"MillionEmptyLinesCr", 1'000'000, Repeated("\r"), 1'000'000, {{999'999, ""}}},
    // LF then CR is two line ends; within the run, each CR LF after the first LF is one.
    {"MillionLfCr", 2'000'000, Repeated("\n\r"), 1'000'001, {{1'000'000, ""}}},
    {"CrOnlyLines",
     100'000 * 12,
     NumberedLines("Name %06zu\r"),
     100'000,
     {{0, "Name 000000"}, {99'999, "Name 099999"}}},
    {"LfCrLines",
     100'000 * 13,
     NumberedLines("Name %06zu\n\r"),
     200'000,
     {{0, "Name 000000"}, {1, ""}, {199'998, "Name 099999"}, {199'999, ""}}},
    {"NotUtf8",
     NotUtf8Bytes().size(),
     [] { return NotUtf8Bytes(); },
     253 + 5,
     {{0, "\x01"}, {252, "\xff"}, {253, "\x80"}, {255, "\xed\xa0\x80"}, {257, "\xfe\xff"}}},
};

void PrintTo(const LargeInput& input, std::ostream* out) {
    *out << input.name;
}

// The CR LF form: every CR is followed by an LF and every LF follows a CR.
bool IsCrLfForm(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n'))
            return false;
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'))
            return false;
    }
    return true;
}

void Require(bool condition, const std::string& what) {
    if (!condition)
        throw std::runtime_error(what);
}

class LargeInputTest : public ::testing::TestWithParam<LargeInput> {
protected:
    test::TempFolder folder;
};

TEST_P(LargeInputTest, LoadsAsTheRulesSayWithinBoundedMemory) {
    const LargeInput& input = GetParam();
    auto chunk = input.chunk; // a copy with its own count
    test::WriteLargeFile("name.txt", input.size, chunk);
    ASSERT_EQ(fs::file_size("name.txt"), input.size);

    EntryList entries;
    const std::optional<std::size_t> added = test::PeakMemoryAddedBy(
        [&] {
            ReadListFile("name.txt", entries);
            Require(entries.size() == input.entries,
                    "loaded " + std::to_string(entries.size()) + " entries");
            for (const auto& known : input.known)
                Require(entries[known.position] == known.text,
                        "entry " + std::to_string(known.position) + " differs");
        },
        [&] {
            WriteListFile("saved.txt", entries);
            const std::string saved = test::ReadBytes("saved.txt");
            Require(IsCrLfForm(saved), "saved.txt is not in the CR LF form");
            std::size_t size = 0;
            for (const auto& entry : entries)
                size += entry.size() + 2;
            Require(saved.size() == size, "saved.txt holds other bytes");
            EntryList again;
            ReadListFile("saved.txt", again);
            Require(again == entries, "saved.txt loads as other entries");
        });
    ASSERT_TRUE(added.has_value()) << "the load failed or gave other entries (see above)";

    // The file's bytes are read whole and kept as the entries' buffer, copied once more from
    // the first line end that is not CR LF, plus an offset of 8 bytes per entry (more while the
    // offsets grow); the bound leaves room beyond that, whether sanitized or not.
    constexpr double BytesFactor = 3, PerEntry = 96;
    const double bound = BytesFactor * static_cast<double>(input.size) +
                         PerEntry * static_cast<double>(input.entries) + 16.0 * MiB;
    std::printf("%s: %zu bytes, %zu entries, peak memory added %.1f MiB (%.2f x the file)\n",
                input.name, input.size, input.entries, static_cast<double>(*added) / MiB,
                static_cast<double>(*added) / static_cast<double>(input.size));
    EXPECT_LE(static_cast<double>(*added), bound);
}

INSTANTIATE_TEST_SUITE_P(Files, LargeInputTest, ::testing::ValuesIn(LargeInputs),
                         [](const ::testing::TestParamInfo<LargeInput>& param) {
                             return std::string(param.param.name);
                         });

// A file that another program appends to while it is read: each load is whole lines of it in
// order, the last perhaps cut short, and never fails.
TEST(GrowingFile, EachLoadIsAnOrderedPrefixOfWhatWasWritten) {
    test::TempFolder folder;
    // Every line the file will ever hold, each of the same length.
    constexpr std::size_t StartLines = 200'000; // 4 MB, so that a load takes a while
    constexpr std::size_t AddedLines = 800'000; // at most 16 MB more, a few MB a second
    constexpr std::size_t LineLength = 21;      // "grown line 00000000\r\n"
    std::string all;
    all.reserve((StartLines + AddedLines) * LineLength);
    for (std::size_t n = 0; n < StartLines + AddedLines; ++n) {
        char text[32];
        std::snprintf(text, sizeof text, "grown line %08zu\r\n", n);
        all += text;
    }
    const std::string_view lines = all;
    const auto line = [&](std::size_t n) { return lines.substr(n * LineLength, LineLength - 2); };
    test::WriteLargeFile("name.txt", StartLines * LineLength, [&] { return all; });

    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        test::DieWithParent();
        const int fd = ::open("name.txt", O_WRONLY | O_APPEND | O_CLOEXEC);
        constexpr std::size_t Piece = 256 * LineLength;
        for (std::size_t at = StartLines * LineLength; at < all.size(); at += Piece) {
            if (::write(fd, all.data() + at, std::min(Piece, all.size() - at)) < 0)
                std::_Exit(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::_Exit(0);
    }
    std::size_t previous = 0, grew = 0;
    for (int k = 0; k < 15; ++k) {
        EntryList entries;
        ASSERT_NO_THROW(ReadListFile("name.txt", entries));
        ASSERT_GE(entries.size(), StartLines);
        for (std::size_t n = 0; n + 1 < entries.size(); ++n)
            ASSERT_EQ(entries[n], line(n)) << "load " << k;
        ASSERT_TRUE(line(entries.size() - 1).starts_with(entries.back())) << "load " << k;
        grew += entries.size() > previous;
        previous = entries.size();
    }
    ::kill(writer, SIGKILL);
    test::WaitForChild(writer);
    EXPECT_GT(grew, 1u) << "the file did not grow between loads";
}

// A mapped file is the file's own pages: another program that writes it in place while it is
// loaded changes the bytes between the scans. The two shapes below have their line ends in other
// places and in other numbers; each load must be lists whose every entry lies within the list's
// text (under AddressSanitizer a line end written past the list's offsets fails at once).
TEST(RewrittenFile, AMappedLoadOfAFileWrittenInPlaceKeepsEveryEntryWithinTheList) {
    test::TempFolder folder;
    constexpr std::size_t Size = 4 << 20;
    std::string wide, narrow;
    while (wide.size() < Size)
        wide += "a name of some length\r\n";
    while (narrow.size() < Size)
        narrow += "ab\r\n\n";
    wide.resize(Size);
    narrow.resize(Size);
    test::WriteLargeFile("name.txt", Size, [&] { return wide; });

    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        test::DieWithParent();
        const int fd = ::open("name.txt", O_WRONLY | O_CLOEXEC);
        for (std::size_t round = 0;; ++round) {
            const std::string& bytes = round % 2 == 0 ? narrow : wide;
            for (std::size_t at = 0; at < Size; at += 64 * 1024)
                if (::pwrite(fd, bytes.data() + at, 64 * 1024, static_cast<off_t>(at)) < 0)
                    std::_Exit(1);
        }
    }
    for (int k = 0; k < 40; ++k) {
        EntryList entries;
        ASSERT_NO_THROW(ReadListFile("name.txt", entries, ListFileAccess::Map));
        const std::string_view text = entries.Text();
        for (const std::string_view entry : entries)
            ASSERT_TRUE(entry.data() >= text.data() &&
                        entry.data() + entry.size() <= text.data() + text.size())
                << "load " << k;
    }
    ::kill(writer, SIGKILL);
    test::WaitForChild(writer);
}

} // namespace
} // namespace keldora
