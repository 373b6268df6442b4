// The chart window: the rows' people drawn by the chart's painting routine, in a window of its
// own beside the main one.
#pragma once

#include "Curves.h"

#include <QWidget>

namespace keldora {

class ChartWindow : public QWidget {
    Q_OBJECT

public:
    explicit ChartWindow(ChartData chart, QWidget* parent = nullptr);

    const ChartData& Chart() const { return chart_; }
    // Shows another chart in place of the one shown.
    void SetChart(ChartData chart);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ChartData chart_;
};

} // namespace keldora
