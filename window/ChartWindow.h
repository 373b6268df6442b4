// The chart window: the rows' people drawn by the chart's painting routine, in a window of its
// own beside the main one.
#pragma once

#include "Curves.h"

#include <QStringList>
#include <QWidget>

namespace keldora {

class ChartWindow : public QWidget {
    Q_OBJECT

public:
    explicit ChartWindow(ChartData chart, QWidget* parent = nullptr);

    const ChartData& Chart() const { return chart_; }
    // Shows another chart in place of the one shown.
    void SetChart(ChartData chart);

    // The chart in words, for a screen reader: the persons with their birth dates and the days
    // shown; and the days two persons share, one text a day.
    QString Summary() const;
    const QStringList& SharedDays() const { return sharedDays_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // Escape closes the window, as it closes a dialog.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Ten years of days are a few thousand texts: made once a chart, not on every question.
    QStringList DescribeSharedDays() const;

    ChartData chart_;
    QStringList sharedDays_;
};

} // namespace keldora
