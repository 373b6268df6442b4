// The one painting routine of a chart: the persons' curves, the day axis, the legend, today and
// the shared days, onto any paint device (a widget, QImage, QSvgGenerator, QPdfWriter).
#pragma once

#include "Curves.h"

#include <QColor>
#include <QRectF>
#include <QSize>

class QPainter;

namespace keldora {

// The size charts are written to files in, in pixels (at 96 dots per inch for a PDF).
inline constexpr QSize ChartFileSize{1200, 640};

// Where a chart of a given size puts things; the same for every device of that size.
class ChartGeometry {
public:
    ChartGeometry(QSizeF size, const ChartData& chart);

    QRectF Plot() const { return plot_; }
    // The band of shared days: rows in the order of SharedRow, empty unless two persons.
    QRectF Lanes() const { return lanes_; }
    double DayWidth() const { return plot_.width() / days_; }
    // The middle of a day's column: where the curves pass through the value at the day's 00:00.
    double DayX(double dayIndex) const { return plot_.left() + (dayIndex + 0.5) * DayWidth(); }
    double ValueY(double value) const;
    // Row 2 * cycle for both high, 2 * cycle + 1 for both critical.
    QRectF SharedRow(int row) const;

private:
    QRectF plot_;
    QRectF lanes_;
    int days_;
};

// The cycles' colours, as in the window's result grid: red, green, aqua.
QColor CycleColor(Cycle cycle);
// What the plot and the lanes of shared days show where nothing is drawn.
inline constexpr QRgb ChartPlotRgb = qRgb(0x2a, 0x2e, 0x35);

// Paints the whole chart into the rectangle (0, 0, size) of the painter's device.
void PaintChart(QPainter& painter, QSizeF size, const ChartData& chart);

} // namespace keldora
