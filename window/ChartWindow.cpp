#include "ChartWindow.h"

#include "ChartPainter.h"

#include <QPainter>

#include <utility>

namespace keldora {

ChartWindow::ChartWindow(ChartData chart, QWidget* parent)
    : QWidget(parent, Qt::Window), chart_(std::move(chart)) {
    setObjectName(QStringLiteral("ChartWindow"));
    setWindowTitle(tr("Chart"));
    // A window the user looks at and closes: it holds nothing of the main window's, and closing
    // the main window still ends the program while it is open.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_QuitOnClose, false);
    setMinimumSize(640, 400);
    resize(ChartFileSize);
}

void ChartWindow::SetChart(ChartData chart) {
    chart_ = std::move(chart);
    update();
}

void ChartWindow::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    PaintChart(painter, QSizeF(size()), chart_);
}

} // namespace keldora
