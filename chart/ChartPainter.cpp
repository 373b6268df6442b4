/*
 * Paints a chart from back to front at positions that one ChartGeometry derives from the size and
 * the chart. PaintChart builds that geometry, sets the font the helpers measure with, and calls
 * them in turn. They share no other state, so the grid, today's line, the curves and the lanes
 * line up because they use the same DayX and rows. With exactly two persons, lanes of shared days
 * appear below the day axis and the plot gives up height and width for them.
 */
#include "ChartPainter.h"

#include "ChartText.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>

namespace keldora {

namespace {

constexpr double Margin = 16;
constexpr double LegendHeight = 44;
// Between the plot's bottom and the lanes: room for the ticks and one line of date texts.
constexpr double AxisHeight = 34;
constexpr double ValueLabelWidth = 36;
constexpr double LaneLabelWidth = 190;
constexpr double RowHeight = 16;
// Two rows of shared days a cycle: both high, then both critical.
constexpr int LaneRows = 2 * static_cast<int>(CycleCount);
constexpr double LaneGap = 10;
// Room above and below the curves, so that a 2-pixel line at +1 and -1 stays inside the plot.
constexpr double CurvePadding = 6;

const QColor Background{0x1e, 0x21, 0x26};
const QColor PlotBackground{ChartPlotRgb};
const QColor GridColor{0x40, 0x45, 0x4e};
const QColor ZeroColor{0x8a, 0x90, 0x9a};
const QColor TextColor{0xe8, 0xe8, 0xe8};
const QColor TodayColor{0xff, 0xd7, 0x40};

// The style tells persons apart, as colour is taken by the cycles. A fifth person gets the first
// style again.
constexpr std::array<Qt::PenStyle, 4> PersonStyles{Qt::SolidLine, Qt::DashLine, Qt::DotLine,
                                                   Qt::DashDotLine};

// The constructor and PaintSharedDays must decide this alike: lanes_ stays empty otherwise, and
// chart.shared is read only when this holds.
bool HasLanes(const ChartData& chart) {
    return chart.persons.size() == 2;
}

// The chart's texts are UTF-8 (MakeChartData).
QString Decoded(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Sized in pixels, not points, so that the text keeps its proportion to the fixed margins whatever
// the device's resolution.
QFont ChartFont() {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    return font;
}

QPen CurvePen(Cycle cycle, std::size_t person) {
    QPen pen(CycleColor(cycle), 2);
    pen.setStyle(PersonStyles[person % PersonStyles.size()]);
    // Qt's default square cap would lengthen each dash by half the pen's width at both ends and
    // narrow the gaps.
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

// Two rows, both starting at the plot's left edge: the persons with their line styles, then the
// cycles with their colours. nameY and cycleY are text baselines, and x moves on by the measured
// width of each text.
void PaintLegend(QPainter& painter, const ChartGeometry& geometry, const ChartData& chart) {
    const QFontMetricsF metrics(painter.font());
    double x = geometry.Plot().left();
    const double nameY = Margin + metrics.ascent();
    for (std::size_t person = 0; person < chart.persons.size(); ++person) {
        // Drawn in the text colour, since a person's line has a different colour for each cycle.
        QPen sample(TextColor, 2);
        sample.setStyle(PersonStyles[person % PersonStyles.size()]);
        sample.setCapStyle(Qt::FlatCap);
        painter.setPen(sample);
        const double lineY = nameY - metrics.ascent() / 2 + 1;
        painter.drawLine(QPointF(x, lineY), QPointF(x + 32, lineY));
        painter.setPen(TextColor);
        const QString name = Decoded(chart.persons[person].label);
        painter.drawText(QPointF(x + 40, nameY), name);
        x += 40 + metrics.horizontalAdvance(name) + 28;
    }
    x = geometry.Plot().left();
    const double cycleY = nameY + metrics.height() + 6;
    for (const Cycle cycle : AllCycles) {
        painter.fillRect(QRectF(x, cycleY - metrics.ascent() + 2, 24, metrics.ascent() - 3),
                         CycleColor(cycle));
        painter.setPen(TextColor);
        const QString title = ChartText(DefinitionOf(cycle).title.data());
        painter.drawText(QPointF(x + 32, cycleY), title);
        x += 32 + metrics.horizontalAdvance(title) + 28;
    }
}

void PaintGrid(QPainter& painter, const ChartGeometry& geometry, const ChartData& chart) {
    const QRectF plot = geometry.Plot();
    painter.fillRect(plot, PlotBackground);
    const QFontMetricsF metrics(painter.font());
    for (const double value : {1.0, 0.5, 0.0, -0.5, -1.0}) {
        const double y = geometry.ValueY(value);
        painter.setPen(QPen(value == 0.0 ? ZeroColor : GridColor, 1));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        // Only positive values need a sign added: the labels read +1, +0.5, 0, -0.5 and -1.
        const QString text = value > 0 ? QStringLiteral("+%1").arg(value) : QString::number(value);
        painter.setPen(TextColor);
        painter.drawText(QRectF(plot.left() - ValueLabelWidth, y - metrics.height() / 2,
                                ValueLabelWidth - 6, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, text);
    }

    // A label under every step-th day, the step wide enough for the longest date text.
    double widest = 0;
    for (const std::string& text : chart.dayTexts)
        widest = std::max(widest, metrics.horizontalAdvance(Decoded(text)));
    // The 14 pixels keep neighbouring dates apart. With 90 days on a plot 978 wide, a day takes
    // about 10.87 pixels; a widest text of 70 gives 84 / 10.87 = 7.7, so every 8th day is
    // labelled.
    const int step = std::max(1, static_cast<int>(std::ceil((widest + 14) / geometry.DayWidth())));
    const double tickTop = plot.bottom();
    for (int day = 0; day < chart.days; day += step) {
        const double x = geometry.DayX(day);
        painter.setPen(QPen(GridColor, 1));
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        painter.setPen(QPen(ZeroColor, 1));
        painter.drawLine(QPointF(x, tickTop), QPointF(x, tickTop + 5));
        painter.setPen(TextColor);
        // dayTexts needs an entry for each day of the chart, labelled or not, as the day is its
        // index.
        const QString text = Decoded(chart.dayTexts[static_cast<std::size_t>(day)]);
        const double width = metrics.horizontalAdvance(text);
        // Centred under the tick, but moved inwards at the ends: the first date may reach under
        // the value labels, the last stops at the plot's right edge.
        const double left =
            std::clamp(x - width / 2, plot.left() - ValueLabelWidth, plot.right() - width);
        painter.drawText(QPointF(left, tickTop + 8 + metrics.ascent()), text);
    }
}

// today is a day index counted from the chart's first day, as DayX expects, and is unset when
// there is no line to draw.
void PaintToday(QPainter& painter, const ChartGeometry& geometry, const ChartData& chart) {
    if (!chart.today)
        return;
    const QRectF plot = geometry.Plot();
    const double x = geometry.DayX(*chart.today);
    QPen pen(TodayColor, 1.5);
    pen.setStyle(Qt::DashLine);
    painter.setPen(pen);
    painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    const QFontMetricsF metrics(painter.font());
    const QString text = ChartText(N_("today"));
    painter.setPen(TodayColor);
    // Right of the line, or pushed left, even across it, when the text would pass the plot's right
    // edge.
    const double left = std::min(x + 4, plot.right() - metrics.horizontalAdvance(text) - 2);
    painter.drawText(QPointF(left, plot.top() + metrics.ascent() + 2), text);
}

void PaintCurves(QPainter& painter, const ChartGeometry& geometry, const ChartData& chart) {
    const QRectF plot = geometry.Plot();
    // About one point per pixel: the straight pieces between them stay within a fifth of a pixel
    // of the curve, and more points only slow the drawing (a third faster than three per pixel).
    const int perDay = std::clamp(static_cast<int>(std::ceil(plot.width() / chart.days)), 1, 12);
    // For 90 days on 978 pixels, perDay is 11 and points is 990. The loop below includes both
    // ends, so each path gets 991 points.
    const int points = chart.days * perDay;
    painter.save();
    // The clip keeps the pen's width from spilling over the plot's edges, and restore() below
    // removes it.
    painter.setClipRect(plot);
    // drawPath also fills with the current brush, which would colour the area between a curve and
    // its chord.
    painter.setBrush(Qt::NoBrush);
    for (std::size_t person = 0; person < chart.persons.size(); ++person) {
        const DateValue birth = chart.persons[person].birth;
        for (const Cycle cycle : AllCycles) {
            QPainterPath path;
            for (int point = 0; point <= points; ++point) {
                // From the start of the first column to the end of the last.
                const double dayIndex = static_cast<double>(point) / perDay - 0.5;
                // The date takes the same fraction as the position: point 0 is half a day before
                // the first day's 00:00, at the plot's left edge.
                const QPointF at(geometry.DayX(dayIndex),
                                 geometry.ValueY(CycleValue(chart.first + dayIndex, birth, cycle)));
                if (point == 0)
                    path.moveTo(at);
                else
                    path.lineTo(at);
            }
            painter.setPen(CurvePen(cycle, person));
            painter.drawPath(path);
        }
    }
    painter.restore();
}

void PaintSharedDays(QPainter& painter, const ChartGeometry& geometry, const ChartData& chart) {
    if (!HasLanes(chart))
        return;
    painter.fillRect(geometry.Lanes(), PlotBackground);
    painter.setPen(QPen(GridColor, 1));
    // Lines only between cycles, at the tops of rows 2 and 4 for three cycles; within a cycle the
    // two rows stay together.
    for (int row = 2; row < LaneRows; row += 2) {
        const double y = geometry.SharedRow(row).top();
        painter.drawLine(QPointF(geometry.Lanes().left(), y), QPointF(geometry.Lanes().right(), y));
    }
    for (const Cycle cycle : AllCycles) {
        const auto c = static_cast<std::size_t>(cycle);
        const QColor strong = CycleColor(cycle);
        QColor soft = strong;
        soft.setAlpha(120);
        for (int kind = 0; kind < 2; ++kind) {
            // The cycle's enum value selects both the row and the entry of chart.shared: value 1
            // with kind 1 is row 3.
            const QRectF row = geometry.SharedRow(2 * static_cast<int>(c) + kind);
            // Runs of days as one rectangle each, so that no seam shows between shared days.
            const auto sharedOn = [&](int day) {
                const SharedDay shared = chart.shared[c][static_cast<std::size_t>(day)];
                return kind == 0 ? shared.high : shared.critical;
            };
            // No increment here: a pass skips one unshared day or a whole run. For shared days 3
            // to 5, end becomes 6 and the rectangle goes from DayX(2.5) to DayX(5.5), the outer
            // edges of columns 3 and 5.
            for (int day = 0; day < chart.days;) {
                if (!sharedOn(day)) {
                    ++day;
                    continue;
                }
                int end = day + 1;
                while (end < chart.days && sharedOn(end))
                    ++end;
                const double left = geometry.DayX(day - 0.5);
                const double right = geometry.DayX(end - 0.5);
                painter.fillRect(QRectF(left, row.top() + 2, right - left, row.height() - 4),
                                 kind == 0 ? soft : strong);
                day = end;
            }
            painter.setPen(TextColor);
            const CycleDefinition& definition = DefinitionOf(cycle);
            const QString label =
                ChartText((kind == 0 ? definition.bothHigh : definition.bothCritical).data());
            painter.drawText(QRectF(Margin, row.top(), LaneLabelWidth - 6, row.height()),
                             Qt::AlignRight | Qt::AlignVCenter, label);
        }
    }
}

} // namespace

// At least one day, so that DayWidth never divides by zero. At 1200 by 640 with two persons and
// three cycles, the plot spans x 206 to 1184 and y 60 to 484, and the lanes y 528 to 624, which
// leaves the bottom margin of 16.
ChartGeometry::ChartGeometry(QSizeF size, const ChartData& chart) : days_(std::max(chart.days, 1)) {
    const double left = Margin + (HasLanes(chart) ? LaneLabelWidth : ValueLabelWidth);
    const double right = size.width() - Margin;
    const double lanesHeight = HasLanes(chart) ? LaneRows * RowHeight + LaneGap : 0;
    const double plotTop = Margin + LegendHeight;
    const double plotBottom = size.height() - Margin - lanesHeight - AxisHeight;
    // A size too low for the fixed parts still gets a plot one pixel high instead of an inverted
    // rectangle.
    plot_ = QRectF(QPointF(left, plotTop), QPointF(right, std::max(plotBottom, plotTop + 1)));
    if (HasLanes(chart))
        lanes_ = QRectF(left, plot_.bottom() + AxisHeight + LaneGap, plot_.width(),
                        LaneRows * RowHeight);
}

// Screen y grows downwards, hence 1 - value. In a plot from 60 to 484, +1 maps to 66, 0 to 272 and
// -1 to 478.
double ChartGeometry::ValueY(double value) const {
    const double top = plot_.top() + CurvePadding;
    const double height = plot_.height() - 2 * CurvePadding;
    return top + (1 - value) / 2 * height;
}

QRectF ChartGeometry::SharedRow(int row) const {
    return QRectF(lanes_.left(), lanes_.top() + row * RowHeight, lanes_.width(), RowHeight);
}

QColor CycleColor(Cycle cycle) {
    const auto& [red, green, blue] = DefinitionOf(cycle).colour;
    return QColor(red, green, blue);
}

void PaintChart(QPainter& painter, QSizeF size, const ChartData& chart) {
    const ChartGeometry geometry(size, chart);
    // The helpers leave pens changed and the font and hints are set here; the matching restore()
    // hands the painter back as it came.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(ChartFont());
    painter.fillRect(QRectF(QPointF(0, 0), size), Background);
    PaintLegend(painter, geometry, chart);
    // Has to precede today's line and the curves, because it fills the plot's background.
    PaintGrid(painter, geometry, chart);
    PaintSharedDays(painter, geometry, chart);
    PaintToday(painter, geometry, chart);
    // Last, so that the curves lie over the grid and today's line.
    PaintCurves(painter, geometry, chart);
    painter.restore();
}

} // namespace keldora
