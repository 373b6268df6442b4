// Work over a long list split into pieces that the processor's cores take at once.
#pragma once

#include "Workers.h"

#include <sched.h>

#include <algorithm>
#include <cstddef>
#include <exception>
#include <latch>
#include <thread>
#include <vector>

namespace keldora {

// The cores this process may run on: fewer than the machine has when it is pinned to some (taskset,
// a container's cpuset). Taken once: the answer is read from the kernel.
inline std::size_t UsableCores() {
    static const std::size_t cores = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (::sched_getaffinity(0, sizeof set, &set) == 0)
            return static_cast<std::size_t>(CPU_COUNT(&set));
        return static_cast<std::size_t>(std::thread::hardware_concurrency());
    }();
    return std::max<std::size_t>(1, cores);
}

// Threads worth starting for count items when a piece should hold at least minPiece of them: none
// more than the pieces, and at most ShortWorkThreads unless there are LongWork items or more; then
// one per usable core but one, which is left to the system (with every core taken, a million
// people's exports ran 1.08-1.13x slower than with one spare). Always at least one. A thread past
// the eighth costs about 0.2 ms to start on a virtual machine (its stack and memory arena are fresh
// pages), which a short list does not earn back: 14 threads were 1.04-1.15x slower at 100,000
// people, 0.74-0.95x at a million and 0.65-0.85x at ten million (on 15 cores).
inline std::size_t ThreadsFor(std::size_t count, std::size_t minPiece) {
    constexpr std::size_t ShortWorkThreads = 8;
    constexpr std::size_t LongWork = std::size_t{1} << 19;
    const std::size_t cores = UsableCores();
    const std::size_t most =
        count >= LongWork ? std::max(ShortWorkThreads, cores - 1) : ShortWorkThreads;
    const std::size_t pieces = std::max<std::size_t>(1, count / std::max<std::size_t>(1, minPiece));
    return std::min({cores, most, pieces});
}

// Work of this many bytes is done faster by the calling thread alone than by starting a thread
// for part of it: starting one costs tens of microseconds, up to a hundred on a busy machine,
// about what reading or digesting a megabyte takes.
inline constexpr std::size_t BytesWorthAThread = 1 << 20;

// Calls work(i) for each i of [0, count), each on a thread of its own whatever the number of cores
// (the calling thread takes the first): for work that mostly waits, as for a disk. The threads are
// kept ones (Workers.h). Returns once all have returned; the first exception in order of i is
// thrown then. A thread that cannot be started leaves its work to the calling thread; with
// threads false, the calling thread does all of it, in order (work too small to be worth a
// thread).
template <typename Work> void RunAtOnce(std::size_t count, const Work& work, bool threads = true) {
    if (count == 0)
        return;
    // A short list's one piece (a search as a name is typed, a small load) costs no more than
    // the call.
    if (count == 1) {
        work(0);
        return;
    }
    std::vector<std::exception_ptr> failures(count);
    const auto run = [&](std::size_t i) {
        try {
            work(i);
        } catch (...) {
            failures[i] = std::current_exception();
        }
    };
    struct Task {
        const decltype(run)* work;
        std::size_t i;
        std::latch* done;
    };
    std::latch done(static_cast<std::ptrdiff_t>(count - 1));
    std::vector<Task> tasks;
    tasks.reserve(threads ? count : 0);
    std::vector<std::size_t> leftOver;
    leftOver.reserve(count);
    for (std::size_t i = 1; i < count; ++i) {
        if (threads) {
            Task& task = tasks.emplace_back(Task{&run, i, &done});
            const WorkerTask started{[](void* context) noexcept {
                                         const Task& mine = *static_cast<Task*>(context);
                                         (*mine.work)(mine.i);
                                         mine.done->count_down();
                                     },
                                     &task};
            if (StartOnWorker(started))
                continue;
        }
        leftOver.push_back(i);
    }
    run(0);
    for (const std::size_t i : leftOver) {
        run(i);
        done.count_down();
    }
    done.wait();
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

// Calls work(piece, begin, end) for pieces of [0, count) in order of position, each on a thread of
// its own (the calling thread takes the first), and returns once all have returned. Pieces are of
// equal size but the last; a list shorter than two pieces is worked on by the calling thread
// alone. The first exception a piece throws is thrown here once every piece is done; a thread
// that cannot be started leaves its piece to the calling thread.
template <typename Work>
void ForEachPiece(std::size_t count, std::size_t minPiece, const Work& work) {
    const std::size_t pieces = ThreadsFor(count, minPiece);
    const std::size_t size = (count + pieces - 1) / std::max<std::size_t>(1, pieces);
    RunAtOnce(pieces, [&](std::size_t piece) {
        const std::size_t begin = std::min(count, piece * size);
        work(piece, begin, std::min(count, begin + size));
    });
}

} // namespace keldora
