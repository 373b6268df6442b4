// What a screen reader reads of a name box's open list: a list whose items are the rows in view.
#pragma once

#include <QAccessibleWidget>

#include <unordered_map>

namespace keldora {

class DropDownView;

// The list may hold ten million entries: only the rows in view have items, made when a reader
// asks for them, named by the entry as the box shows it.
class DropDownAccessible : public QAccessibleWidget {
public:
    explicit DropDownAccessible(DropDownView* view);
    ~DropDownAccessible() override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

    // The item of the entry at row, made if need be; null for a row out of view.
    QAccessibleInterface* Item(int row) const;

private:
    DropDownView& View() const;
    // Drops the items of another list, or of rows long out of view.
    void Prune() const;

    mutable std::unordered_map<int, QAccessible::Id> items_; // by row
    mutable int generation_ = 0;                             // the view's list the items are of
};

} // namespace keldora
