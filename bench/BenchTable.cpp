/*
 * Turns raw seconds and bytes into the text cells of a Row and prints the row as one line. The row
 * builders round their figures for display but judge the goal on the unrounded numbers. Cells that
 * a builder leaves alone keep the dash that Row starts with, and without a goal met stays empty as
 * well.
 */
#include "BenchTable.h"

#include <cstdio>

namespace keldora::bench {

namespace {

// Three significant digits are as many as a noisy machine can vouch for.
std::string ThreeDigits(double value, const char* unit) {
    // Fewer decimals as the value grows: 812.4 gives "812", 27.34 gives "27.3" and 3.412 gives
    // "3.41".
    const int decimals = value >= 100 ? 0 : value >= 10 ? 1 : 2;
    char text[64];
    std::snprintf(text, sizeof text, "%.*f %s", decimals, value, unit);
    return text;
}

std::string FormatLimit(double seconds) {
    // Limits are round numbers: "1 ms", not "1.00 ms".
    std::string text = FormatDuration(seconds);
    // The matched space stays, only the three characters before it go: "1.00 ms" becomes "1 ms",
    // while "1.50 ms" is left as it is.
    const auto point = text.find(".00 ");
    if (point != std::string::npos)
        text.erase(point, 3);
    return text;
}

} // namespace

std::string FormatDuration(double seconds) {
    // The bounds are strict, so a value on one takes the larger unit: 1e-3 s is "1.00 ms", not
    // "1000 µs".
    if (seconds < 1e-6)
        return ThreeDigits(seconds * 1e9, "ns");
    if (seconds < 1e-3)
        return ThreeDigits(seconds * 1e6, "µs");
    if (seconds < 1)
        return ThreeDigits(seconds * 1e3, "ms");
    return ThreeDigits(seconds, "s");
}

std::string FormatMegabytes(double bytes) {
    return ThreeDigits(bytes / (1024.0 * 1024.0), "MB");
}

std::string FormatRatio(double ratio) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f×", ratio);
    return text;
}

Row RatioRow(std::string what, double baselineSeconds, double measuredSeconds,
             std::optional<double> maxRatio) {
    Row row;
    row.what = std::move(what);
    row.baseline = FormatDuration(baselineSeconds);
    row.measured = FormatDuration(measuredSeconds);
    // The baseline must not be zero. A ratio of 1.504 prints as "1.50×" and still misses a goal of
    // 1.5.
    const double ratio = measuredSeconds / baselineSeconds;
    row.ratio = FormatRatio(ratio);
    if (maxRatio) {
        char goal[32];
        std::snprintf(goal, sizeof goal, "≤ %g×", *maxRatio);
        row.goal = goal;
        row.met = ratio <= *maxRatio;
    }
    return row;
}

Row MemoryRow(std::string what, double baselineBytes, double measuredBytes,
              std::optional<double> maxAboveBytes) {
    Row row;
    row.what = std::move(what);
    row.baseline = FormatMegabytes(baselineBytes);
    row.measured = FormatMegabytes(measuredBytes);
    const double above = measuredBytes - baselineBytes;
    // A negative difference brings its own minus sign from the number formatting.
    row.ratio = (above >= 0 ? "+" : "") + FormatMegabytes(above);
    if (maxAboveBytes) {
        char goal[48];
        std::snprintf(goal, sizeof goal, "≤ +%g MB", *maxAboveBytes / (1024.0 * 1024.0));
        row.goal = goal;
        row.met = above <= *maxAboveBytes;
    }
    return row;
}

Row MemoryLimitRow(std::string what, double measuredBytes, double limitBytes) {
    Row row;
    row.what = std::move(what);
    row.measured = FormatMegabytes(measuredBytes);
    row.goal = "≤ " + FormatMegabytes(limitBytes);
    row.met = measuredBytes <= limitBytes;
    return row;
}

Row LimitRow(std::string what, double measuredSeconds, double limitSeconds) {
    Row row;
    row.what = std::move(what);
    row.measured = FormatDuration(measuredSeconds);
    row.goal = "< " + FormatLimit(limitSeconds);
    row.met = measuredSeconds < limitSeconds;
    return row;
}

void PrintRow(const Row& row) {
    // An empty met must be ruled out before it is dereferenced.
    const char* met = !row.met ? "—" : *row.met ? "yes" : "no";
    std::printf("%s\t%s\t%s\t%s\t%s\t%s\n", row.what.c_str(), row.baseline.c_str(),
                row.measured.c_str(), row.ratio.c_str(), row.goal.c_str(), met);
    std::fflush(stdout);
}

} // namespace keldora::bench
