// Times a program against a baseline program, the two run in turn (baseline, program, baseline,
// ...) so that a slow spell of the machine hits both, and prints table rows (BenchTable.h): the
// median time of each and their ratio, and optionally their peak memory.
//
//   startup_timer [OPTIONS] -- BASE_FOLDER BASE_COMMAND [ARG...] -- FOLDER COMMAND [ARG...]
//
// Each command runs in its folder with standard output read through a pipe and thrown away, and
// standard error thrown away. A run's time is
// from just before its start to its exit, or with --shown to its first window shown: the child
// is given KELDORA_SHOWN_FD, a pipe that the probe library (--preload, ShownProbe.cpp) writes one
// byte to, after which the child is killed; with --idle, to the moment the child is idle again
// after showing its first window, which the probe writes. Peak memory is the child's largest
// resident set.
//
// OPTIONS: --what TEXT (the time row's label), --runs N (counted runs of each, 9 by default, after
// one of each not counted), --shown, --idle, --preload LIBRARY, --time-goal RATIO, --memory TEXT
// (also a row for the peak memory, so labelled), --memory-goal MB (the most the program may use
// above the baseline), --memory-limit MB (the most it may use at all; the row then shows no
// baseline), --output null (both commands' standard output into /dev/null instead: what a
// command's own writing costs against the fastest it can be thrown away, as `cat >/dev/null`
// shows it), --lock-probe LIBRARY (the program's figure is the longest time it held the lists'
// lock, which the library, LockProbe.cpp, preloaded into the program alone, reports),
// --allow-status N (an exit status besides 0 that is no failure: 1 for a check that reports).
#include "BenchTable.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

using namespace keldora::bench;

namespace {

struct Command {
    std::string folder;
    std::vector<std::string> arguments;
};

struct Options {
    std::string what = "start-up";
    int runs = 9;
    bool shown = false;
    bool idle = false;
    std::string preload;
    std::optional<double> timeGoal;
    std::optional<std::string> memoryWhat;
    std::optional<double> memoryGoalBytes;
    std::optional<double> memoryLimitBytes;
    bool outputToNull = false;
    int allowedStatus = 0;
    std::string lockProbe;
    Command baseline;
    Command measured;
};

struct Figures {
    double seconds = 0;
    double peakBytes = 0;
};

constexpr int ShownTimeoutMilliseconds = 120'000;

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what);
}

std::string Describe(const Command& command) {
    std::string text;
    for (const auto& argument : command.arguments)
        text += (text.empty() ? "" : " ") + argument;
    return text + " (in " + command.folder + ")";
}

// In the child: its folder, its environment, its descriptors, then the program. Never returns.
[[noreturn]] void StartChild(const Options& options, const Command& command, int shownFd, int outFd,
                             int lockFd) {
    if (::chdir(command.folder.c_str()) != 0)
        ::_exit(126);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(outFd >= 0 ? outFd : null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    if (shownFd >= 0) {
        const int inherited = ::dup(shownFd); // dup drops close-on-exec
        ::setenv("KELDORA_SHOWN_FD", std::to_string(inherited).c_str(), 1);
        if (options.idle)
            ::setenv("KELDORA_SHOWN_WHEN", "idle", 1);
    }
    if (!options.preload.empty())
        ::setenv("LD_PRELOAD", options.preload.c_str(), 1);
    if (lockFd >= 0) {
        const int inherited = ::dup(lockFd);
        ::setenv("KELDORA_LOCK_HELD_FD", std::to_string(inherited).c_str(), 1);
        ::setenv("LD_PRELOAD", options.lockProbe.c_str(), 1);
    }
    std::vector<char*> argv;
    for (const auto& argument : command.arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
}

Figures RunOnce(const Options& options, const Command& command, bool probeLock = false) {
    using Clock = std::chrono::steady_clock;
    int shownPipe[2]{-1, -1};
    if (options.shown && ::pipe2(shownPipe, O_CLOEXEC) != 0)
        Fail("cannot make a pipe");

    // Standard output into a pipe that is read and thrown away here, as a pager or another
    // program would take it: /dev/null would let a program skip its writes altogether.
    int outPipe[2]{-1, -1};
    if (!options.shown && !options.outputToNull && ::pipe2(outPipe, O_CLOEXEC) != 0)
        Fail("cannot make a pipe");
    // The probe writes the longest hold, in nanoseconds, once the program exits.
    int lockPipe[2]{-1, -1};
    if (probeLock && ::pipe2(lockPipe, O_CLOEXEC) != 0)
        Fail("cannot make a pipe");

    const auto start = Clock::now();
    const pid_t child = ::fork();
    if (child < 0)
        Fail("cannot start a process");
    if (child == 0)
        StartChild(options, command, shownPipe[1], outPipe[1], lockPipe[1]);
    if (lockPipe[1] >= 0)
        ::close(lockPipe[1]);
    if (outPipe[0] >= 0) {
        ::close(outPipe[1]);
        static char sink[1 << 16];
        while (::read(outPipe[0], sink, sizeof sink) > 0) {
        }
        ::close(outPipe[0]);
    }

    std::optional<Clock::time_point> end;
    if (options.shown) {
        ::close(shownPipe[1]);
        pollfd wait{shownPipe[0], POLLIN, 0};
        if (options.idle) {
            Clock::rep ticks = 0;
            if (::poll(&wait, 1, ShownTimeoutMilliseconds) == 1 &&
                ::read(shownPipe[0], &ticks, sizeof ticks) == sizeof ticks)
                end = Clock::time_point(Clock::duration(ticks));
        } else {
            char shown = 0;
            if (::poll(&wait, 1, ShownTimeoutMilliseconds) == 1 &&
                ::read(shownPipe[0], &shown, 1) == 1)
                end = Clock::now();
        }
        ::close(shownPipe[0]);
        ::kill(child, SIGKILL);
    }
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child)
        Fail("lost a process");
    if (!options.shown) {
        end = Clock::now();
        if (!WIFEXITED(status) ||
            (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != options.allowedStatus))
            Fail("failed (status " + std::to_string(status) + "): " + Describe(command));
    }
    if (!end)
        Fail("showed no window: " + Describe(command));
    if (probeLock) {
        std::int64_t held = -1;
        const bool read = ::read(lockPipe[0], &held, sizeof held) == sizeof held;
        ::close(lockPipe[0]);
        if (!read || held < 0)
            Fail("never took the lists' lock: " + Describe(command));
        return {static_cast<double>(held) / 1e9, static_cast<double>(usage.ru_maxrss) * 1024.0};
    }
    return {std::chrono::duration<double>(*end - start).count(),
            static_cast<double>(usage.ru_maxrss) * 1024.0};
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// One command's figures over the counted runs.
struct Series {
    std::vector<double> seconds;
    std::vector<double> peakBytes;
    void Add(const Figures& figures) {
        seconds.push_back(figures.seconds);
        peakBytes.push_back(figures.peakBytes);
    }
};

void Report(const char* name, const Series& series) {
    std::fprintf(
        stderr, "%s: time min %s, median %s, max %s; peak memory median %s\n", name,
        FormatDuration(*std::min_element(series.seconds.begin(), series.seconds.end())).c_str(),
        FormatDuration(Median(series.seconds)).c_str(),
        FormatDuration(*std::max_element(series.seconds.begin(), series.seconds.end())).c_str(),
        FormatMegabytes(Median(series.peakBytes)).c_str());
}

Options Parse(int argc, char* argv[]) {
    Options options;
    int i = 1;
    const auto value = [&](std::string_view option) -> std::string {
        if (i + 1 >= argc)
            Fail(std::string(option) + " needs a value");
        return argv[++i];
    };
    for (; i < argc && std::string_view(argv[i]) != "--"; ++i) {
        const std::string_view option = argv[i];
        if (option == "--what")
            options.what = value(option);
        else if (option == "--runs")
            options.runs = std::max(1, std::stoi(value(option)));
        else if (option == "--shown")
            options.shown = true;
        else if (option == "--idle")
            options.shown = options.idle = true;
        else if (option == "--preload") // the child looks for it from its own folder
            options.preload = std::filesystem::absolute(value(option)).string();
        else if (option == "--time-goal")
            options.timeGoal = std::stod(value(option));
        else if (option == "--memory")
            options.memoryWhat = value(option);
        else if (option == "--memory-goal")
            options.memoryGoalBytes = std::stod(value(option)) * 1024.0 * 1024.0;
        else if (option == "--output" && value(option) == "null")
            options.outputToNull = true;
        else if (option == "--allow-status")
            options.allowedStatus = std::stoi(value(option));
        else if (option == "--lock-probe")
            options.lockProbe = std::filesystem::absolute(value(option)).string();
        else if (option == "--memory-limit")
            options.memoryLimitBytes = std::stod(value(option)) * 1024.0 * 1024.0;
        else
            Fail("unknown option " + std::string(option));
    }
    for (Command* command : {&options.baseline, &options.measured}) {
        if (i >= argc || std::string_view(argv[i]) != "--" || i + 2 >= argc)
            Fail("expected -- FOLDER COMMAND [ARG...] for the baseline and then the program");
        command->folder = argv[++i];
        for (++i; i < argc && std::string_view(argv[i]) != "--"; ++i)
            command->arguments.emplace_back(argv[i]);
        // A program named by a path is looked for from here, not from the folder it runs in.
        std::string& program = command->arguments.front();
        if (program.find('/') != std::string::npos)
            program = std::filesystem::absolute(program).string();
    }
    return options;
}

} // namespace

int main(int argc, char* argv[]) {
    try {
        const Options options = Parse(argc, argv);
        // One run of each first, not counted: it fills the file cache for both alike.
        RunOnce(options, options.baseline);
        const bool probeLock = !options.lockProbe.empty();
        RunOnce(options, options.measured, probeLock);
        Series baseline;
        Series measured;
        for (int run = 0; run < options.runs; ++run) {
            baseline.Add(RunOnce(options, options.baseline));
            measured.Add(RunOnce(options, options.measured, probeLock));
        }
        Report(("baseline " + Describe(options.baseline)).c_str(), baseline);
        Report(("measured " + Describe(options.measured)).c_str(), measured);
        PrintRow(RatioRow(options.what, Median(baseline.seconds), Median(measured.seconds),
                          options.timeGoal));
        if (options.memoryWhat && options.memoryLimitBytes)
            PrintRow(MemoryLimitRow(*options.memoryWhat, Median(measured.peakBytes),
                                    *options.memoryLimitBytes));
        else if (options.memoryWhat)
            PrintRow(MemoryRow(*options.memoryWhat, Median(baseline.peakBytes),
                               Median(measured.peakBytes), options.memoryGoalBytes));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "startup_timer: %s\n", error.what());
        return 1;
    }
    return 0;
}
