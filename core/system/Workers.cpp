#include "Workers.h"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace keldora {

namespace {

// How long a thread that finished a task looks for the next one before it sleeps: the pieces of
// one command follow each other within microseconds, and waking a sleeping thread on another core
// cost 30 to 60 µs on a virtual machine (its core halted, the host had to run it again).
constexpr std::chrono::microseconds LookForWork(100);

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

class Worker {
public:
    // Hands the worker its next task; it must be waiting for one.
    void Give(WorkerTask task) {
        task_ = task;
        given_.store(true, std::memory_order_release);
        given_.notify_one();
    }

    // Runs tasks until the process ends, each once given; idle() after each.
    template <typename Idle> [[noreturn]] void Serve(Idle idle) {
        for (;;) {
            Await();
            given_.store(false, std::memory_order_relaxed);
            const WorkerTask task = task_;
            task.run(task.context);
            idle(this);
        }
    }

private:
    void Await() {
        const auto giveUp = std::chrono::steady_clock::now() + LookForWork;
        for (unsigned turn = 0; !given_.load(std::memory_order_acquire); ++turn) {
            Pause();
            if (turn % 64 == 63 && std::chrono::steady_clock::now() >= giveUp) {
                given_.wait(false, std::memory_order_acquire);
                return;
            }
        }
    }

    std::atomic<bool> given_{false};
    WorkerTask task_;
};

// Every kept thread and those waiting for work. Never destroyed: a kept thread may still be
// looking for work while the process ends.
class Workers {
public:
    static Workers& Instance() {
        static Workers* const workers = [] {
            auto* made = new Workers;
            // A child of fork has none of the parent's threads: it starts its own.
            ::pthread_atfork([] { Instance().mutex_.lock(); }, [] { Instance().mutex_.unlock(); },
                             [] {
                                 Workers& all = Instance();
                                 all.idle_.clear(); // threads of the parent, left unfreed
                                 all.mutex_.unlock();
                             });
            return made;
        }();
        return *workers;
    }

    bool Start(WorkerTask task) {
        {
            const std::lock_guard lock(mutex_);
            if (!idle_.empty()) {
                Worker* const worker = idle_.back();
                idle_.pop_back();
                worker->Give(task);
                return true;
            }
        }
        auto* worker = new Worker;
        worker->Give(task); // taken as soon as it runs
        try {
            std::thread([this, worker] {
                worker->Serve([this](Worker* done) {
                    const std::lock_guard lock(mutex_);
                    try {
                        idle_.push_back(done);
                    } catch (const std::bad_alloc&) {
                        // Left out: it waits for good, and the next task starts a thread.
                    }
                });
            }).detach();
        } catch (const std::system_error&) {
            delete worker;
            return false;
        }
        return true;
    }

private:
    Workers() = default;

    std::mutex mutex_;
    std::vector<Worker*> idle_; // waiting for work, the last to finish at the back
};

} // namespace

bool StartOnWorker(WorkerTask task) {
    return Workers::Instance().Start(task);
}

} // namespace keldora
