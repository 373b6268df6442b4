// The list that a name box drops down: one column of entries, every row as high as the first.
#pragma once

#include <QAbstractItemView>

namespace keldora {

// Qt's list view lays out every row of its list before it first shows any, and again after
// every row appended; its table view keeps a header section of 8 bytes for every row, made in a
// pass over the list (70 ms and 80 MB for each box at ten million people). This view's rows are
// all of one height and it keeps nothing per row: where a row is, is computed, so opening the
// list and showing it cost the same for a hundred names and for ten million. It scrolls by whole
// rows; Home and End go to the first and last entry.
class DropDownView : public QAbstractItemView {
    Q_OBJECT

public:
    explicit DropDownView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    void reset() override;

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    int sizeHintForRow(int row) const override;

    // For the list a screen reader reads: the entries, the first row in view and how many rows
    // fit it, and a number that changes whenever the view is given another list or loses rows.
    int RowCount() const { return Rows(); }
    int FirstRowShown() const { return TopRow(); }
    int RowsInView() const { return RowsShown(); }
    int Generation() const { return generation_; }

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex& index) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Tells a screen reader of the entry that each step reaches, and of the one the list opens at.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    int Rows() const;
    int TopRow() const;
    // Rows that fit the viewport whole, at least one.
    int RowsShown() const;
    QModelIndex Entry(int row) const;
    // The box sizes its drop-down before the view is shown: the height is taken whenever the
    // first entry or the font may have changed.
    void TakeRowHeight();
    void AnnounceCurrent();

    int rowHeight_;
    int generation_ = 0;
};

} // namespace keldora
