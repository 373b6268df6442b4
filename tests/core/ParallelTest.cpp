#include "Parallel.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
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
                         Case{999'983, 4096}, Case{(std::size_t{1} << 19) + 7, 1000}}) {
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

// Every one of count pieces waits, a bounded time, for all to have started: true when they met.
bool AllMeet(std::size_t count) {
    std::atomic<std::size_t> started{0}, metAll{0};
    RunAtOnce(count, [&](std::size_t) {
        ++started;
        for (int wait = 0; started < count && wait < 10'000; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        metAll += started == count;
    });
    return metAll == count;
}

// Kept threads are handed out again, but never one that is still at work: work nested in work
// (the two lists loaded at once, each in pieces) still gets a thread of its own for each piece.
TEST(ParallelTest, WorkInsideWorkStillRunsEachOnAThreadOfItsOwn) {
    EXPECT_TRUE(AllMeet(3)); // some threads kept, now waiting for work
    std::atomic<std::size_t> innerMet{0};
    RunAtOnce(3, [&](std::size_t) { innerMet += AllMeet(5); });
    EXPECT_EQ(innerMet, 3u);
}

TEST(ParallelTest, ASecondRoundRunsOnTheThreadsOfTheFirst) {
    const auto threadsOf = [] {
        std::mutex mutex;
        std::vector<std::thread::id> ids;
        std::atomic<std::size_t> started{0};
        RunAtOnce(4, [&](std::size_t) {
            ++started;
            for (int wait = 0; started < 4 && wait < 10'000; ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const std::lock_guard lock(mutex);
            ids.push_back(std::this_thread::get_id());
        });
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    const std::vector<std::thread::id> first = threadsOf();
    // Time for each to be back among the waiting ones.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::vector<std::thread::id> second = threadsOf();
    EXPECT_EQ(second, first);
}

// A child of fork has none of its parent's kept threads, and must not wait for them.
TEST(ParallelTest, AForkedChildStartsThreadsOfItsOwn) {
    ASSERT_TRUE(AllMeet(4));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(20); // a child that waits for threads it does not have ends, and fails
        ::_exit(AllMeet(4) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

} // namespace
} // namespace keldora
