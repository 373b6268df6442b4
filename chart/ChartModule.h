// The chart module's entry: keldora-cli loads the module only to draw a chart, so that commands
// that draw nothing start without Qt. Plain C++ types only: the caller links no Qt.
#pragma once

#include "Curves.h"

#include <string>

namespace keldora {

enum class ChartFormat { Svg = 0, Png = 1, Pdf = 2 };

// Draws the chart in the format into bytes; false with a message in error when it cannot.
using RenderChartFunction = bool(const ChartData& chart, ChartFormat format, std::string& bytes,
                                 std::string& error);

// The name the module exports its RenderChartFunction under.
inline constexpr const char* RenderChartSymbol = "KeldoraRenderChart";

} // namespace keldora
