/*
 * Draws a list of rows of one height and computes their places instead of storing them, so the
 * work of a paint depends on the rows exposed and not on the length of the list. The vertical
 * scroll bar's value is the number of the top row, and positions, hit tests, selection and
 * painting all derive from it and rowHeight_. When the model or the font changes, the row height
 * is taken first and updateGeometries then sets the scroll range from it. generation_ goes up when
 * row numbers may come to mean other entries, which tells DropDownAccessible that its items are
 * stale.
 */
#include "DropDownView.h"

#include "DropDownAccessible.h"

#include <QAbstractItemDelegate>
#include <QAccessible>
#include <QCursor>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace keldora {

// The font's height serves until a first entry can be measured. It is at least 1 because row
// heights are divided by.
DropDownView::DropDownView(QWidget* parent)
    : QAbstractItemView(parent), rowHeight_(std::max(1, fontMetrics().height())) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
}

void DropDownView::setModel(QAbstractItemModel* model) {
    ++generation_;
    QAbstractItemView::setModel(model);
    // Before updateGeometries, whose scroll range depends on how many rows of this height fit.
    TakeRowHeight();
    updateGeometries();
}

void DropDownView::reset() {
    ++generation_;
    QAbstractItemView::reset();
    TakeRowHeight();
    updateGeometries();
}

int DropDownView::Rows() const {
    return model() == nullptr ? 0 : model()->rowCount(rootIndex());
}

int DropDownView::TopRow() const {
    return verticalScrollBar()->value();
}

// Counts whole rows only: 95 pixels at 20 a row give 4. A viewport lower than one row still counts
// as 1, so paging always moves.
int DropDownView::RowsShown() const {
    return std::max(1, viewport()->height() / rowHeight_);
}

QModelIndex DropDownView::Entry(int row) const {
    if (model() == nullptr || row < 0 || row >= Rows())
        return {};
    return model()->index(row, 0, rootIndex());
}

QRect DropDownView::visualRect(const QModelIndex& index) const {
    if (!index.isValid() || index.parent() != rootIndex())
        return {};
    // In 64 bits: a row far from the top lies far outside the viewport, never wraps into it.
    const long long y = static_cast<long long>(index.row() - TopRow()) * rowHeight_;
    // 60,000,000 rows down at 20 pixels each is 1,200,000,000, which is cut to 1,073,741,824. That
    // leaves room to add a height without overflowing an int.
    const long long limit = 1 << 30;
    return {0, static_cast<int>(std::clamp(y, -limit, limit)), viewport()->width(), rowHeight_};
}

QModelIndex DropDownView::indexAt(const QPoint& point) const {
    // A negative y must be refused here: -5 / 20 is 0 in integer division and would hit the top
    // row.
    if (point.y() < 0 || point.x() < 0 || point.x() >= viewport()->width())
        return {};
    // Below the last row Entry returns an invalid index.
    return Entry(TopRow() + point.y() / rowHeight_);
}

int DropDownView::sizeHintForRow(int /*row*/) const {
    return rowHeight_;
}

void DropDownView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid() || index.parent() != rootIndex())
        return;
    const int row = index.row();
    const int shown = RowsShown();
    int top = TopRow();
    switch (hint) {
    case PositionAtTop:
        top = row;
        break;
    case PositionAtBottom:
        top = row - shown + 1;
        break;
    case PositionAtCenter:
        top = row - shown / 2;
        break;
    // Moves as little as possible: with 5 rows shown from row 10, row 17 makes row 13 the top, and
    // rows 10 to 14 cause no scrolling.
    case EnsureVisible:
        if (row < top)
            top = row;
        else if (row >= top + shown)
            top = row - shown + 1;
        break;
    }
    verticalScrollBar()->setValue(top); // the bar keeps it within its range
}

// With no current entry, any action goes to the first one. Steps stop at both ends despite
// setWrapping-like habits of other controls, and Left and Right leave the entry as it is.
QModelIndex DropDownView::moveCursor(CursorAction action, Qt::KeyboardModifiers /*modifiers*/) {
    const int rows = Rows();
    if (rows == 0)
        return {};
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return Entry(0);
    const int row = current.row();
    switch (action) {
    case MoveUp:
    case MovePrevious:
        return Entry(std::max(0, row - 1));
    case MoveDown:
    case MoveNext:
        return Entry(std::min(rows - 1, row + 1));
    case MovePageUp:
        return Entry(std::max(0, row - RowsShown()));
    case MovePageDown:
        return Entry(std::min(rows - 1, row + RowsShown()));
    case MoveHome:
        return Entry(0);
    case MoveEnd:
        return Entry(rows - 1);
    case MoveLeft:
    case MoveRight:
        break;
    }
    return current;
}

int DropDownView::horizontalOffset() const {
    return 0;
}

int DropDownView::verticalOffset() const {
    return TopRow() * rowHeight_;
}

bool DropDownView::isIndexHidden(const QModelIndex& /*index*/) const {
    return false;
}

void DropDownView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
    if (selectionModel() == nullptr || Rows() == 0)
        return;
    const QRect shown = rect.normalized().intersected(viewport()->rect());
    // The command is still carried out with an empty selection, so one that clears first does
    // clear.
    if (shown.isEmpty()) {
        selectionModel()->select(QItemSelection(), command);
        return;
    }
    const int last = Rows() - 1;
    // The rectangle is in viewport pixels and its bottom is inclusive: with top row 10 and 20
    // pixels a row, 25 to 64 selects rows 11 to 13. Both ends are held to the last row, so Entry
    // returns valid indexes.
    const int first = std::min(last, TopRow() + shown.top() / rowHeight_);
    const int end = std::min(last, TopRow() + shown.bottom() / rowHeight_);
    selectionModel()->select(QItemSelection(Entry(first), Entry(end)), command);
}

QRegion DropDownView::visualRegionForSelection(const QItemSelection& selection) const {
    QRegion region;
    const int top = TopRow();
    // RowsShown leaves out a row cut off at the lower edge; as bottom is used inclusively below,
    // that row is covered too.
    const int bottom = top + RowsShown();
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid() || range.parent() != rootIndex())
            continue;
        const int first = std::max(range.top(), top);
        const int last = std::min(range.bottom(), bottom);
        if (first <= last)
            region += QRect(0, (first - top) * rowHeight_, viewport()->width(),
                            (last - first + 1) * rowHeight_);
    }
    return region;
}

void DropDownView::updateGeometries() {
    const int shown = RowsShown();
    verticalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setPageStep(shown);
    // The greatest top row puts the last entry at the foot of the view: 100 rows with 8 shown give
    // 92. A list that fits has the range 0 to 0.
    verticalScrollBar()->setRange(0, std::max(0, Rows() - shown));
    QAbstractItemView::updateGeometries();
}

// Appended rows leave the numbers of the existing ones alone, so the generation stays as it is.
void DropDownView::rowsInserted(const QModelIndex& parent, int start, int end) {
    QAbstractItemView::rowsInserted(parent, start, end);
    // Rows are only appended: the first row comes to a list that was empty.
    if (start == 0)
        TakeRowHeight();
    updateGeometries();
}

// The rows are still in the model at this point. The geometry update is queued to run from the
// event loop, when the row count no longer includes them; a direct call would set the range for
// the old count.
void DropDownView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
    ++generation_;
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
    QMetaObject::invokeMethod(this, &DropDownView::updateGeometries, Qt::QueuedConnection);
}

// The offsets are in scroll bar steps, that is rows and not pixels, so the whole viewport is
// repainted instead of shifted.
void DropDownView::scrollContentsBy(int /*dx*/, int /*dy*/) {
    viewport()->update();
}

void DropDownView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QModelIndex current = currentIndex();
    const int rows = Rows();
    const int top = TopRow();
    const int firstShown = top + std::max(0, event->rect().top()) / rowHeight_;
    // In an empty list this is at most -1, so the loop does not run.
    const int lastShown = std::min(rows - 1, top + event->rect().bottom() / rowHeight_);
    for (int row = firstShown; row <= lastShown; ++row) {
        const QModelIndex index = Entry(row);
        // A fresh copy for each row: state flags set for one entry must not carry over to the
        // next.
        QStyleOptionViewItem rowOption = option;
        rowOption.rect = visualRect(index);
        const Qt::ItemFlags flags = model()->flags(index);
        if (!(flags & Qt::ItemIsEnabled))
            rowOption.state &= ~QStyle::State_Enabled;
        if (selectionModel() != nullptr && selectionModel()->isSelected(index))
            rowOption.state |= QStyle::State_Selected;
        if (index == current && hasFocus())
            rowOption.state |= QStyle::State_HasFocus;
        if (rowOption.rect.contains(viewport()->mapFromGlobal(QCursor::pos())) &&
            viewport()->underMouse())
            rowOption.state |= QStyle::State_MouseOver;
        itemDelegate()->paint(&painter, rowOption, index);
    }
}

void DropDownView::changeEvent(QEvent* event) {
    QAbstractItemView::changeEvent(event);
    // Both can change the height the delegate asks for, and with it the number of rows that fit.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        TakeRowHeight();
        updateGeometries();
    }
}

void DropDownView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QAbstractItemView::currentChanged(current, previous); // scrolls the entry into view first
    // Has to follow the scrolling, because Item gives null for a row out of view and nothing would
    // be announced.
    AnnounceCurrent();
}

void DropDownView::focusInEvent(QFocusEvent* event) {
    QAbstractItemView::focusInEvent(event);
    // A change of entry made without the focus was not announced, so the current entry is
    // announced when the focus arrives.
    AnnounceCurrent();
}

void DropDownView::AnnounceCurrent() {
    const QModelIndex current = currentIndex();
    // Without an active accessibility client no item is made.
    if (!QAccessible::isActive() || !current.isValid() || !hasFocus())
        return;
    auto* list = dynamic_cast<DropDownAccessible*>(QAccessible::queryAccessibleInterface(this));
    if (list == nullptr || list->Item(current.row()) == nullptr)
        return;
    QAccessibleEvent focus(this, QAccessible::Focus);
    // The child number counts from the top row, matching DropDownAccessible::child, which adds the
    // first row shown back: row 43 with row 40 on top is child 3.
    focus.setChild(current.row() - TopRow());
    QAccessible::updateAccessibility(&focus);
}

// Changes the height but not the scroll range, so callers follow it with updateGeometries. An
// empty list, or a hint of zero or less, keeps the previous height and so keeps the divisor
// positive.
void DropDownView::TakeRowHeight() {
    // The height the box's delegate gives the first entry, as a list of uniform rows takes it.
    if (Rows() == 0)
        return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const int height = itemDelegate()->sizeHint(option, Entry(0)).height();
    if (height > 0 && height != rowHeight_) {
        rowHeight_ = height;
        viewport()->update();
    }
}

} // namespace keldora
