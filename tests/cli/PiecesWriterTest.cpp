// A long output formatted in pieces on several threads: every piece reaches standard output once
// and in order, however the formatters race each other and the writer, and a piece that fails
// stops the output without leaving a thread waiting.
#include "Errors.h"
#include "TablePieces.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>

namespace keldora::cli {
namespace {

// Standard output into a file of its own while the test runs; what was written, afterwards.
class CapturedOutput {
public:
    CapturedOutput() : file_(std::tmpfile()), saved_(::dup(STDOUT_FILENO)) {
        std::fflush(stdout);
        ::dup2(::fileno(file_), STDOUT_FILENO);
    }
    ~CapturedOutput() {
        Restore();
        std::fclose(file_);
    }
    std::string Text() {
        Restore();
        std::string text;
        std::rewind(file_);
        for (int c; (c = std::fgetc(file_)) != EOF;)
            text += static_cast<char>(c);
        return text;
    }

private:
    void Restore() {
        if (saved_ < 0)
            return;
        std::fflush(stdout);
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
        saved_ = -1;
    }
    std::FILE* file_;
    int saved_;
};

std::string Row(std::size_t row) {
    return std::to_string(row) + '\n';
}

TEST(PiecesWriterTest, EveryRowComesOnceAndInOrderHoweverLongEachPieceTakes) {
    // Pieces of a few rows, many more than the formatters' ring holds; some pieces take long, so
    // that the formatters finish out of order and wait for the writer and for each other.
    struct Case {
        std::size_t count;
        std::size_t rowsPerPiece;
    };
    for (const Case c : {Case{0, 4}, Case{1, 4}, Case{5, 4}, Case{20'003, 7}, Case{600'000, 64}}) {
        std::string expected;
        for (std::size_t row = 0; row < c.count; ++row)
            expected += Row(row);
        std::string out = "before\n";
        CapturedOutput captured;
        WriteInPieces(
            c.count, out,
            [](std::size_t begin, std::size_t end, std::string& piece) {
                if (begin % 97 == 3)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                for (std::size_t row = begin; row < end; ++row)
                    piece += Row(row);
            },
            c.rowsPerPiece);
        std::fwrite(out.data(), 1, out.size(), stdout); // what was left to the caller
        EXPECT_EQ(captured.Text(), "before\n" + expected) << c.count << " rows";
    }
}

TEST(PiecesWriterTest, AFailingPieceIsThrownAndNoRowFromItOnIsWritten) {
    // Long enough to be formatted on several threads at once; the failing piece is far from the
    // first, and its neighbours are slow to finish.
    constexpr std::size_t Count = 600'000, RowsPerPiece = 64, Failing = 4'000;
    std::atomic<std::size_t> formatted{0};
    std::string out;
    CapturedOutput captured;
    EXPECT_THROW(WriteInPieces(
                     Count, out,
                     [&](std::size_t begin, std::size_t end, std::string& piece) {
                         if (begin / RowsPerPiece == Failing)
                             throw std::runtime_error("piece failed");
                         if (begin / RowsPerPiece > Failing - 4)
                             std::this_thread::sleep_for(std::chrono::milliseconds(1));
                         for (std::size_t row = begin; row < end; ++row)
                             piece += Row(row);
                         ++formatted;
                     },
                     RowsPerPiece),
                 std::runtime_error);
    const std::string written = captured.Text() + out;
    std::string expected;
    for (std::size_t row = 0; row < Failing * RowsPerPiece; ++row)
        expected += Row(row);
    // Whole rows up to the failed piece at most, in order, whatever came after it.
    ASSERT_LE(written.size(), expected.size());
    EXPECT_EQ(written, expected.substr(0, written.size()));
    EXPECT_TRUE(written.empty() || written.back() == '\n');
    EXPECT_LT(formatted.load(), Count / RowsPerPiece) << "the formatters went on to the end";
}

} // namespace
} // namespace keldora::cli
