#include "Parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace keldora {
namespace {

TEST(ParallelTest, EveryPositionIsWorkedOnOnceInPiecesInOrder) {
    struct Case {
        std::size_t count;
        std::size_t minPiece;
    };
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{7, 100}, Case{1000, 1}, Case{1001, 10},
                         Case{999'983, 4096}}) {
        std::vector<std::atomic<int>> visits(c.count);
        std::vector<std::pair<std::size_t, std::size_t>> ranges(ThreadsFor(c.count, c.minPiece));
        ForEachPiece(c.count, c.minPiece,
                     [&](std::size_t piece, std::size_t begin, std::size_t end) {
                         ranges.at(piece) = {begin, end};
                         for (std::size_t i = begin; i < end; ++i)
                             ++visits[i];
                     });
        for (std::size_t i = 0; i < c.count; ++i)
            ASSERT_EQ(visits[i], 1) << "position " << i << " of " << c.count;
        std::size_t next = 0;
        for (const auto& [begin, end] : ranges) {
            EXPECT_EQ(begin, next) << c.count;
            next = end;
        }
        EXPECT_EQ(next, c.count);
    }
}

TEST(ParallelTest, AFailingPieceIsThrownOnceAllPiecesAreDone) {
    std::atomic<std::size_t> done{0};
    const std::size_t count = 100'000;
    EXPECT_THROW(ForEachPiece(count, 1000,
                              [&](std::size_t piece, std::size_t begin, std::size_t end) {
                                  if (piece == 1 || ThreadsFor(count, 1000) == 1)
                                      throw std::runtime_error("piece failed");
                                  done += end - begin;
                              }),
                 std::runtime_error);
    // Every other piece ran to its end before the failure reached the caller.
    const std::size_t pieces = ThreadsFor(count, 1000);
    const std::size_t size = (count + pieces - 1) / pieces;
    EXPECT_EQ(done, pieces == 1 ? 0 : count - size);
}

// Work that waits (for a disk) runs at once however many cores there are: here each waits, a
// bounded time, for all to have started.
TEST(ParallelTest, RunAtOnceRunsEachOnAThreadOfItsOwnAndThrowsTheFirstFailure) {
    constexpr std::size_t count = 4;
    std::atomic<std::size_t> started{0}, metAll{0};
    try {
        RunAtOnce(count, [&](std::size_t i) {
            ++started;
            for (int wait = 0; started < count && wait < 10'000; ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            metAll += started == count;
            if (i % 2 == 1)
                throw std::runtime_error(std::to_string(i));
        });
        ADD_FAILURE() << "nothing thrown";
    } catch (const std::runtime_error& failure) {
        EXPECT_STREQ(failure.what(), "1");
    }
    EXPECT_EQ(metAll, count);
}

} // namespace
} // namespace keldora
