// Rows of the benchmark table: every benchmark program prints its figures in the same form, one
// tab-separated row each (what, baseline, measured, ratio, goal, met), which bench.sh lines up.
#pragma once

#include <optional>
#include <string>

namespace keldora::bench {

struct Row {
    std::string what;
    std::string baseline = "—";
    std::string measured;
    std::string ratio = "—";
    std::string goal = "—";
    std::optional<bool> met; // none when there is no goal
};

// Seconds as the shortest readable figure: "812 ns", "3.41 µs", "27.3 ms", "1.20 s".
std::string FormatDuration(double seconds);
// Bytes in mebibytes: "41.7 MB".
std::string FormatMegabytes(double bytes);
// "2.31×".
std::string FormatRatio(double ratio);

// The row for a time measured against a baseline, with the goal measured <= maxRatio x (none
// when maxRatio is empty).
Row RatioRow(std::string what, double baselineSeconds, double measuredSeconds,
             std::optional<double> maxRatio);
// The row for a peak memory measured against a baseline's, with the goal measured <=
// baseline + maxAboveBytes (none when empty); the ratio column shows the difference.
Row MemoryRow(std::string what, double baselineBytes, double measuredBytes,
              std::optional<double> maxAboveBytes);
// The row for a peak memory with an absolute goal: measured <= limitBytes.
Row MemoryLimitRow(std::string what, double measuredBytes, double limitBytes);
// The row for a figure with an absolute goal: measured < limitSeconds.
Row LimitRow(std::string what, double measuredSeconds, double limitSeconds);

// Writes the row to standard output as one tab-separated line.
void PrintRow(const Row& row);

} // namespace keldora::bench
