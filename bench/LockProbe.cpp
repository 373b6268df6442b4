// Preloaded into a program by startup_timer --lock-probe: measures how long the program holds an
// exclusive flock (the lists' lock) at a stretch, and at exit writes the longest, in nanoseconds
// as one 64-bit integer, to the descriptor named by KELDORA_LOCK_HELD_FD. A program that never
// took such a lock writes nothing.
#include <dlfcn.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>

namespace {

using Clock = std::chrono::steady_clock;

struct Holds {
    std::mutex mutex;
    std::map<int, Clock::time_point> since; // by descriptor
    std::int64_t longest = -1;

    void Release(int fd) {
        const std::lock_guard lock(mutex);
        const auto it = since.find(fd);
        if (it == since.end())
            return;
        const std::int64_t held =
            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - it->second).count();
        longest = held > longest ? held : longest;
        since.erase(it);
    }

    void Report() {
        const std::lock_guard lock(mutex);
        for (const auto& [fd, start] : since)
            longest = std::max<std::int64_t>(
                longest,
                std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
        const char* target = std::getenv("KELDORA_LOCK_HELD_FD");
        if (longest >= 0 && target != nullptr &&
            ::write(std::atoi(target), &longest, sizeof longest) != sizeof longest)
            std::_Exit(125);
    }
};

// Never destroyed: descriptors are closed until the very end of the program.
Holds& TheHolds() {
    static Holds* const holds = new Holds;
    return *holds;
}

__attribute__((destructor)) void ReportAtExit() {
    TheHolds().Report();
}

template <typename Function> Function Next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int flock(int fd, int operation) {
    static const auto next = Next<int (*)(int, int)>("flock");
    const int result = next(fd, operation);
    if (result == 0 && (operation & LOCK_EX) != 0) {
        Holds& holds = TheHolds();
        const std::lock_guard lock(holds.mutex);
        holds.since.emplace(fd, Clock::now());
    } else if (result == 0 && (operation & LOCK_UN) != 0) {
        TheHolds().Release(fd);
    }
    return result;
}

extern "C" int close(int fd) {
    static const auto next = Next<int (*)(int)>("close");
    TheHolds().Release(fd);
    return next(fd);
}
