/*
 * Shows a chart in a top-level window and puts the same chart into words. Painting hands the
 * stored chart to PaintChart at the widget's current size. The texts of the shared days are built
 * once for each chart, in the constructor and in SetChart, and have to be rebuilt whenever chart_
 * changes, while Summary is put together anew on each call.
 */
#include "ChartWindow.h"

#include "ChartPainter.h"
#include "DateText.h"
#include "LocaleText.h"

#include <QKeyEvent>
#include <QPainter>

#include <utility>

namespace keldora {

// chart_ is declared before sharedDays_ and so is filled first; DescribeSharedDays reads that
// member, and with the declarations swapped it would read a chart not yet constructed.
ChartWindow::ChartWindow(ChartData chart, QWidget* parent)
    : QWidget(parent, Qt::Window), chart_(std::move(chart)), sharedDays_(DescribeSharedDays()) {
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
    sharedDays_ = DescribeSharedDays();
    update();
}

QString ChartWindow::Summary() const {
    QStringList persons;
    for (const ChartPerson& person : chart_.persons)
        persons.append(tr("%1, born %2")
                           .arg(QString::fromStdString(person.label),
                                DecodeLocaleText(FormatDateText(person.birth))));
    QString summary = persons.join(QStringLiteral("; "));
    // Without days the range is left out, since front and back need a list that is not empty.
    if (!chart_.dayTexts.empty())
        summary += QStringLiteral(". ") + tr("From %1 to %2")
                                              .arg(QString::fromStdString(chart_.dayTexts.front()),
                                                   QString::fromStdString(chart_.dayTexts.back()));
    return summary + QLatin1Char('.');
}

// A day gives a text such as "DAY: both high: physical; both critical: emotional". Days with
// neither are skipped, so a position in the result is not a position in dayTexts.
QStringList ChartWindow::DescribeSharedDays() const {
    // Indexed by the numeric value of Cycle: the names must keep that order.
    const std::array<QString, 3> cycles{tr("physical"), tr("emotional"), tr("intellectual")};
    QStringList days;
    for (std::size_t day = 0; day < chart_.dayTexts.size(); ++day) {
        QStringList high, critical;
        for (const Cycle cycle : AllCycles) {
            const auto& shared = chart_.shared[static_cast<std::size_t>(cycle)];
            // A cycle's list may be shorter than the list of days; the cycle then adds nothing to
            // the days past its end.
            if (day >= shared.size())
                continue;
            if (shared[day].high)
                high.append(cycles[static_cast<std::size_t>(cycle)]);
            if (shared[day].critical)
                critical.append(cycles[static_cast<std::size_t>(cycle)]);
        }
        if (high.isEmpty() && critical.isEmpty())
            continue;
        QStringList parts;
        if (!high.isEmpty())
            parts.append(tr("both high: %1").arg(high.join(QStringLiteral(", "))));
        if (!critical.isEmpty())
            parts.append(tr("both critical: %1").arg(critical.join(QStringLiteral(", "))));
        days.append(QString::fromStdString(chart_.dayTexts[day]) + QStringLiteral(": ") +
                    parts.join(QStringLiteral("; ")));
    }
    return days;
}

void ChartWindow::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    PaintChart(painter, QSizeF(size()), chart_);
}

void ChartWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace keldora
