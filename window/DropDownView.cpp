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
    // Before the header has a section for each new row: a new height then is a resize of every
    // row, one signal each.
    TakeRowHeight(model);
    QTableView::setModel(model);
}

void DropDownView::reset() {
    // The view hears of a reset before its header does, which still has the old rows' sections.
    QTableView::reset();
    TakeRowHeight(model());
}

void DropDownView::rowsInserted(const QModelIndex& parent, int start, int end) {
    QTableView::rowsInserted(parent, start, end);
    // Rows are only appended: the first row comes to a list that was empty, with no sections yet.
    if (start == 0)
        TakeRowHeight(model());
}

bool DropDownView::viewportEvent(QEvent* event) {
    // The one column is as wide as the list, so that a long entry is cut at its edge, as a
    // list's would be; a hidden header stretches nothing.
    if (event->type() == QEvent::Resize)
        setColumnWidth(0, viewport()->width());
    return QTableView::viewportEvent(event);
}

void DropDownView::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        TakeRowHeight(model());
}

void DropDownView::TakeRowHeight(const QAbstractItemModel* list) {
    // The height the box's delegate gives the first entry, as a list of uniform rows takes it.
    if (list == nullptr || list->rowCount() == 0)
        return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const int height = itemDelegate()->sizeHint(option, list->index(0, 0)).height();
    if (height > 0 && height != verticalHeader()->defaultSectionSize())
        verticalHeader()->setDefaultSectionSize(height);
}

} // namespace keldora
