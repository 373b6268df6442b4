// The core's costs that a user feels, each beside a baseline measured in the same run: loading
// the lists at start, finding a name on each keystroke, adding a person, one calculation.
//
//   core_bench [--rows] [--smoke] [--folder DIR] [Google Benchmark flags]
//
// --rows prints only the table rows (BenchTable.h) on standard output, the benchmark's own
// report going to standard error; --smoke runs every benchmark once on tiny lists, to prove that
// they work; --folder is where the list files are written (a disk, not a memory file system, so
// that flushing costs what it costs the user), by default a new folder in the temporary folder.
#include "BenchTable.h"
#include "SamplePeople.h"

#include "Compatibility.h"
#include "PeopleLists.h"
#include "ShortDateFormat.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;
using namespace keldora;
using namespace keldora::bench;

namespace {

struct Settings {
    std::size_t loadCount = 1'000'000; // entries in each file that LoadPeopleLists reads
    std::size_t listCount = 100'000;   // entries that FindName searches and AddPerson saves
    fs::path loadFolder;
    fs::path addFolder;
    double loadBytes = 0; // of both files that LoadPeopleLists reads
};

Settings settings;

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what);
}

int OpenOrFail(const char* fileName, int flags) {
    const int fd = ::open(fileName, flags | O_CLOEXEC, 0666);
    if (fd < 0)
        Fail(std::string("cannot open ") + fileName);
    return fd;
}

// Baseline of a load: each file mapped and its lines counted, the least that finds every entry
// of a file already in memory.
void MapBaseline(benchmark::State& state) {
    fs::current_path(settings.loadFolder);
    for (auto _ : state) {
        std::size_t lines = 0;
        for (const char* fileName : {NameFileName, DateFileName}) {
            const int fd = OpenOrFail(fileName, O_RDONLY);
            struct stat info {};
            ::fstat(fd, &info);
            const auto size = static_cast<std::size_t>(info.st_size);
            void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
            ::close(fd);
            if (mapped == MAP_FAILED)
                Fail("cannot map a file");
            const auto* bytes = static_cast<const char*>(mapped);
            lines += static_cast<std::size_t>(std::count(bytes, bytes + size, '\n'));
            ::munmap(mapped, size);
        }
        benchmark::DoNotOptimize(lines);
        if (lines != 2 * settings.loadCount)
            Fail("the files hold the wrong number of lines");
    }
}

// Start-up's load into fresh lists, as the window does it once per run.
void LoadPeopleListsBench(benchmark::State& state) {
    fs::current_path(settings.loadFolder);
    for (auto _ : state) {
        std::optional<PeopleLists> lists(std::in_place);
        lists->LoadPeopleLists();
        benchmark::DoNotOptimize(lists->dateList.Text().data());
        if (lists->nameList.size() != settings.loadCount)
            Fail("load read the wrong number of entries");
        state.PauseTiming(); // freeing the lists is no part of loading them
        lists.reset();
        state.ResumeTiming();
    }
}

// One keystroke in a name box: the typed text looked up in the whole list, found nowhere.
void FindNameBench(benchmark::State& state, Script script) {
    const EntryList names = SampleNames(settings.listCount, script);
    const char* absent = script == Script::Cyrillic ? AbsentCyrillicName : AbsentName;
    for (auto _ : state) {
        std::ptrdiff_t position = FindName(names, absent);
        benchmark::DoNotOptimize(position);
        if (position != -1)
            Fail("the absent name was found");
    }
}

void WriteAllOrFail(int fd, std::string_view bytes) {
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        Fail("short write");
}

// Baseline of a save: the bytes that AddPerson writes, put into each file with one write() and
// flushed with one fsync().
void WriteBaseline(benchmark::State& state) {
    fs::current_path(settings.addFolder);
    EntryList names = SampleNames(settings.listCount);
    EntryList dates = SampleDates(settings.listCount);
    names.push_back(AbsentName);
    dates.push_back(std::string(dates[0]));
    const std::array<std::pair<const char*, std::string>, 2> files{
        {{NameFileName, JoinEntries(names)}, {DateFileName, JoinEntries(dates)}}};
    for (auto _ : state) {
        for (const auto& [fileName, bytes] : files) {
            const int fd = OpenOrFail(fileName, O_WRONLY | O_CREAT | O_TRUNC);
            WriteAllOrFail(fd, bytes);
            if (::fsync(fd) != 0)
                Fail("fsync failed");
            ::close(fd);
        }
    }
}

// The Add name command's core: one person appended and both files saved safely.
void AddPersonBench(benchmark::State& state) {
    fs::current_path(settings.addFolder);
    PeopleLists lists(SampleNames(settings.listCount), SampleDates(settings.listCount));
    const DateValue birth = EncodeDateValue(std::chrono::year{1989} / 3 / 6);
    for (auto _ : state) {
        lists.AddPerson(AbsentName, birth);
        state.PauseTiming(); // back to the same length, so that every save writes the same bytes
        lists.nameList.pop_back();
        lists.dateList.pop_back();
        state.ResumeTiming();
    }
}

// The Calculate command's core: the day-offset step and the percentage step.
void CalculationBench(benchmark::State& state) {
    Compatibility compatibility;
    DateValue main = EncodeDateValue(std::chrono::year{1989} / 3 / 6);
    std::array<DateValue, 3> others{EncodeDateValue(std::chrono::year{1979} / 2 / 6),
                                    EncodeDateValue(std::chrono::year{1989} / 2 / 8),
                                    EncodeDateValue(std::chrono::year{1989} / 6 / 4) + 0.5};
    for (auto _ : state) {
        benchmark::DoNotOptimize(main);
        benchmark::DoNotOptimize(others);
        compatibility.DayOffsetStep(main, others);
        compatibility.PercentageStep();
        benchmark::DoNotOptimize(compatibility.Percentages());
    }
}

// The console report as usual, and every repetition's time per iteration kept by benchmark name.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    CollectingReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& reports) override {
        ConsoleReporter::ReportRuns(reports);
        for (const Run& run : reports) {
            if (run.error_occurred) {
                failed_ = true;
                continue;
            }
            if (run.run_type == Run::RT_Iteration)
                seconds_[run.run_name.function_name].push_back(
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit));
        }
    }

    bool Failed() const { return failed_; }

    // The median over the repetitions: one slow repetition on a busy machine does not move it.
    // None when the benchmark did not run (a --benchmark_filter left it out).
    std::optional<double> Median(const std::string& name) const {
        const auto found = seconds_.find(name);
        if (found == seconds_.end() || found->second.empty())
            return std::nullopt;
        std::vector<double> values = found->second;
        std::sort(values.begin(), values.end());
        const std::size_t middle = values.size() / 2;
        return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    }

private:
    std::map<std::string, std::vector<double>> seconds_;
    bool failed_ = false;
};

// 1000000 as "1,000,000".
std::string Count(std::size_t count) {
    const std::string digits = std::to_string(count);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

void Register() {
    using benchmark::RegisterBenchmark;
    RegisterBenchmark("LoadPeopleLists/baseline:map+count", MapBaseline)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    RegisterBenchmark("LoadPeopleLists", LoadPeopleListsBench)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    RegisterBenchmark("FindName/latin", FindNameBench, Script::Latin)
        ->Unit(benchmark::kMicrosecond);
    RegisterBenchmark("FindName/cyrillic", FindNameBench, Script::Cyrillic)
        ->Unit(benchmark::kMicrosecond);
    RegisterBenchmark("AddPerson/baseline:write+fsync", WriteBaseline)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    RegisterBenchmark("AddPerson", AddPersonBench)->UseRealTime()->Unit(benchmark::kMillisecond);
    RegisterBenchmark("Calculation", CalculationBench);
}

// A row for each figure that was measured, with its baseline where it has one.
void PrintRows(const CollectingReporter& results) {
    const auto ratioRow = [&](std::string what, const char* baseline, const char* measured,
                              double maxRatio) {
        const auto base = results.Median(baseline);
        const auto value = results.Median(measured);
        if (base && value)
            PrintRow(RatioRow(std::move(what), *base, *value, maxRatio));
    };
    const auto limitRow = [&](std::string what, const char* measured, double limit) {
        if (const auto value = results.Median(measured))
            PrintRow(LimitRow(std::move(what), *value, limit));
    };
    ratioRow("LoadPeopleLists, 2 files of " + Count(settings.loadCount) + " entries (" +
                 FormatMegabytes(settings.loadBytes) + ")",
             "LoadPeopleLists/baseline:map+count", "LoadPeopleLists", 1.5);
    limitRow("FindName over " + Count(settings.listCount) + " Latin names, no match",
             "FindName/latin", 1e-3);
    limitRow("FindName over " + Count(settings.listCount) + " Cyrillic names, no match",
             "FindName/cyrillic", 1e-3);
    ratioRow("AddPerson with " + Count(settings.listCount) + " entries, both files flushed",
             "AddPerson/baseline:write+fsync", "AddPerson", 1.5);
    limitRow("one calculation (day offsets and percentages)", "Calculation", 1e-6);
}

bool HasFlag(const std::vector<std::string>& args, std::string_view prefix) {
    return std::any_of(args.begin(), args.end(),
                       [&](const std::string& arg) { return arg.starts_with(prefix); });
}

} // namespace

int main(int argc, char** argv) {
    // Large blocks always come fresh from the system, as they do once in a program's start: the
    // allocator would otherwise keep the memory of one iteration for the next, and a load that
    // reuses it would not pay for the pages that a real start-up must touch.
    ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    std::setlocale(LC_ALL, "");
    ReadShortDateFormat();

    bool rows = false;
    bool smoke = false;
    std::optional<fs::path> folder;
    std::vector<std::string> args{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--rows")
            rows = true;
        else if (arg == "--smoke")
            smoke = true;
        else if (arg == "--folder" && i + 1 < argc)
            folder = argv[++i];
        else
            args.emplace_back(arg);
    }
    if (smoke) {
        settings.loadCount = 1000;
        settings.listCount = 1000;
        args.emplace_back("--benchmark_min_time=0.001");
    }
    // Repetitions in random order, so that a slow spell of the machine hits baselines and
    // measurements alike.
    if (!HasFlag(args, "--benchmark_repetitions"))
        args.emplace_back(smoke ? "--benchmark_repetitions=1" : "--benchmark_repetitions=7");
    if (!HasFlag(args, "--benchmark_enable_random_interleaving"))
        args.emplace_back("--benchmark_enable_random_interleaving=true");

    try {
        const fs::path root = folder ? fs::absolute(*folder) : [] {
            std::string pattern = (fs::temp_directory_path() / "keldora-bench-XXXXXX").string();
            if (::mkdtemp(pattern.data()) == nullptr)
                Fail("cannot create a temporary folder");
            return fs::path(pattern);
        }();
        settings.loadFolder = root / "load";
        settings.addFolder = root / "add";
        fs::create_directories(settings.loadFolder);
        fs::create_directories(settings.addFolder);
        WriteSamplePeople(settings.loadFolder, settings.loadCount);
        settings.loadBytes = static_cast<double>(fs::file_size(settings.loadFolder / NameFileName) +
                                                 fs::file_size(settings.loadFolder / DateFileName));

        std::vector<char*> argPointers;
        for (std::string& arg : args)
            argPointers.push_back(arg.data());
        int benchArgc = static_cast<int>(argPointers.size());
        benchmark::Initialize(&benchArgc, argPointers.data());
        if (benchmark::ReportUnrecognizedArguments(benchArgc, argPointers.data()))
            return 2;

        Register();
        CollectingReporter reporter;
        if (rows)
            reporter.SetOutputStream(&std::cerr);
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();
        fs::current_path(root.parent_path());
        if (!folder)
            fs::remove_all(root);
        if (reporter.Failed())
            return 1;
        if (rows)
            PrintRows(reporter);
    } catch (const std::exception& error) {
        std::cerr << "core_bench: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
