// The list that a name box drops down: one column of entries, every row as high as the first.
#pragma once

#include <QTableView>

namespace keldora {

// A list view lays out every row of its list before it first shows any, and again after every
// row appended: a pass over the whole list. This view's rows are all of one height, so Qt
// computes where a row is instead of laying the rows out, and opening the list costs the same for
// a hundred names and for ten million. It looks and steps like a list: no grid or headers, a
// whole row selected, Home and End to the first and last entry.
class DropDownView : public QTableView {
    Q_OBJECT

public:
    explicit DropDownView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    void reset() override;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void changeEvent(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    // The box sizes its drop-down before the view is shown: the height is taken whenever the
    // first entry or the font may have changed.
    void TakeRowHeight(const QAbstractItemModel* list);
};

} // namespace keldora
