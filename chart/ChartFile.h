// A chart drawn into the bytes of an SVG, PNG or PDF file, with no display.
#pragma once

#include "ChartModule.h"
#include "ChartPainter.h"

#include <QByteArray>
#include <QSize>

namespace keldora {

// The chart at size (pixels; a PDF page of that size at 96 dots per inch). Needs a
// QGuiApplication for its fonts. Returns empty bytes when the device failed.
QByteArray RenderChart(const ChartData& chart, ChartFormat format, QSize size = ChartFileSize);

} // namespace keldora
