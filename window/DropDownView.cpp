#include "DropDownView.h"

#include <QAbstractItemDelegate>
#include <QEvent>
#include <QHeaderView>

namespace keldora {

DropDownView::DropDownView(QWidget* parent) : QTableView(parent) {
    setShowGrid(false);
    setWordWrap(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    horizontalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
}

QModelIndex DropDownView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    // In a table Home and End stay in the row; in a list they go to its first and last entry.
    if (action == MoveHome || action == MoveEnd)
        modifiers |= Qt::ControlModifier;
    return QTableView::moveCursor(action, modifiers);
}

void DropDownView::setModel(QAbstractItemModel* model) {
    QTableView::setModel(model);
    TakeRowHeight();
}

void DropDownView::reset() {
    QTableView::reset();
    TakeRowHeight();
}

void DropDownView::rowsInserted(const QModelIndex& parent, int start, int end) {
    QTableView::rowsInserted(parent, start, end);
    if (start == 0)
        TakeRowHeight();
}

void DropDownView::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        TakeRowHeight();
}

void DropDownView::TakeRowHeight() {
    // The height the box's delegate gives its first entry, as a list of uniform rows takes it.
    if (model() == nullptr || model()->rowCount(rootIndex()) == 0)
        return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const int height = itemDelegate()->sizeHint(option, model()->index(0, 0, rootIndex())).height();
    if (height > 0 && height != verticalHeader()->defaultSectionSize())
        verticalHeader()->setDefaultSectionSize(height);
}

} // namespace keldora
