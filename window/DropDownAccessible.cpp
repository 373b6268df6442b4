/*
 * Presents the open list to assistive technology as a list whose children are the rows in view.
 * Child numbers count from the first row shown, while items_ is keyed by the row in the model, so
 * each lookup converts between the two. Item makes an entry's object on demand and registers it
 * with QAccessible, and items_ holds the resulting id. The view's generation number ties an item
 * to the list it was made for: once it changes, old items report themselves invalid, and the next
 * call of Item that gets as far as Prune deletes them.
 */
#include "DropDownAccessible.h"

#include "DropDownView.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QPointer>
#include <QScrollBar>

namespace keldora {

namespace {

// One entry of the open list, read from the view whenever asked: it keeps nothing but its row.
class DropDownItem : public QAccessibleInterface {
public:
    DropDownItem(DropDownView* view, int row, int generation)
        : view_(view), row_(row), generation_(generation) {}

    // The view may be destroyed, its list replaced or the row gone while a client still holds the
    // item. The checks run in this order because Index dereferences view_.
    bool isValid() const override {
        return view_ != nullptr && view_->Generation() == generation_ && Index().isValid();
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        const QAccessibleInterface* list = parent();
        return list != nullptr ? list->window() : nullptr;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return view_ != nullptr ? QAccessible::queryAccessibleInterface(view_) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text kind) const override {
        if (kind != QAccessible::Name || !isValid())
            return {};
        // The model decodes the entry's bytes by the locale's set, as the box shows it.
        return view_->model()->data(Index(), Qt::DisplayRole).toString();
    }
    void setText(QAccessible::Text, const QString&) override {}

    // Screen coordinates, as accessibility clients expect; empty for an entry that is stale or
    // scrolled out of view.
    QRect rect() const override {
        if (!isValid() || !InView())
            return {};
        const QRect local = view_->visualRect(Index());
        return {view_->viewport()->mapToGlobal(local.topLeft()), local.size()};
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State state;
        // A stale item reports only that it is invalid. Returning here also keeps the code below
        // from using a view that is gone.
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.selectable = true;
        state.focusable = true;
        if (!InView()) {
            state.invisible = true;
            state.offscreen = true;
        }
        const QModelIndex index = Index();
        if (const QItemSelectionModel* selection = view_->selectionModel();
            selection != nullptr && selection->isSelected(index))
            state.selected = true;
        if (view_->currentIndex() == index && view_->hasFocus())
            state.focused = true;
        return state;
    }

private:
    // Needs a live view_. The row is checked against the model's present count, as the list may
    // have become shorter since the item was made.
    QModelIndex Index() const {
        const QAbstractItemModel* model = view_->model();
        if (model == nullptr || row_ >= model->rowCount(view_->rootIndex()))
            return {};
        return model->index(row_, 0, view_->rootIndex());
    }
    bool InView() const {
        return view_->isVisible() && row_ >= view_->FirstRowShown() &&
               row_ < view_->FirstRowShown() + view_->RowsInView();
    }

    // Becomes null by itself when the view is destroyed, which is what isValid and parent test
    // for.
    QPointer<DropDownView> view_;
    int row_;
    int generation_;
};

} // namespace

DropDownAccessible::DropDownAccessible(DropDownView* view)
    : QAccessibleWidget(view, QAccessible::List) {}

// QAccessible owns the registered items, so they are deleted through their ids; dropping the map
// alone would leave them registered.
DropDownAccessible::~DropDownAccessible() {
    for (const auto& [row, id] : items_)
        QAccessible::deleteAccessibleInterface(id);
}

DropDownView& DropDownAccessible::View() const {
    return *static_cast<DropDownView*>(widget());
}

int DropDownAccessible::childCount() const {
    const DropDownView& view = View();
    // A closed list shows no entry; the box itself tells its text.
    if (!view.isVisible())
        return 0;
    // Near the end fewer rows remain than fit: with 100 rows, the first shown being 95 and 8 in
    // view, the count is 5.
    return std::clamp(view.RowCount() - view.FirstRowShown(), 0, view.RowsInView());
}

QAccessibleInterface* DropDownAccessible::child(int index) const {
    if (index < 0 || index >= childCount())
        return nullptr;
    return Item(View().FirstRowShown() + index);
}

// The row is the model's, not a child number. A call may prune, which deletes items handed out
// earlier, so a returned pointer should not be kept across calls.
QAccessibleInterface* DropDownAccessible::Item(int row) const {
    const DropDownView& view = View();
    if (row < view.FirstRowShown() || row >= view.FirstRowShown() + childCount())
        return nullptr;
    // Before the lookup, so that an item of an earlier list is never found under the same row
    // number.
    Prune();
    if (const auto known = items_.find(row); known != items_.end())
        return QAccessible::accessibleInterface(known->second);
    auto* item = new DropDownItem(&View(), row, view.Generation());
    items_.emplace(row, QAccessible::registerAccessibleInterface(item));
    return item;
}

// Compares against the items already made and makes none. An item whose row has scrolled away may
// still be in the map but is no longer a child, hence -1; with row 40 shown first, the item of row
// 43 is child 3.
int DropDownAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const int first = View().FirstRowShown();
    for (const auto& [row, id] : items_) {
        if (QAccessible::accessibleInterface(id) == child)
            return row >= first && row < first + childCount() ? row - first : -1;
    }
    return -1;
}

QAccessibleInterface* DropDownAccessible::childAt(int x, int y) const {
    DropDownView& view = View();
    const QModelIndex index = view.indexAt(view.viewport()->mapFromGlobal(QPoint(x, y)));
    // Item checks the row again and gives null if it does not count as in view.
    return index.isValid() ? Item(index.row()) : nullptr;
}

QAccessibleInterface* DropDownAccessible::focusChild() const {
    const DropDownView& view = View();
    if (!view.hasFocus() || !view.currentIndex().isValid())
        return nullptr;
    return Item(view.currentIndex().row());
}

void DropDownAccessible::Prune() const {
    const DropDownView& view = View();
    // Items a reader was given for rows long out of view go, so that paging through a long list
    // keeps only about a screenful of them.
    const int first = view.FirstRowShown();
    const int shown = view.RowsInView();
    const bool otherList = generation_ != view.Generation();
    // With 10 rows in view, nothing is dropped until more than 56 items exist, so most calls skip
    // the walk through the map.
    if (!otherList && items_.size() <= static_cast<std::size_t>(4 * shown + 16))
        return;
    generation_ = view.Generation();
    for (auto item = items_.begin(); item != items_.end();) {
        // Keeps one screenful above the view and one below it: with 10 rows in view from row 100,
        // rows 90 to 119 stay. An item of another list goes whatever its row.
        if (otherList || item->first < first - shown || item->first >= first + 2 * shown) {
            QAccessible::deleteAccessibleInterface(item->second);
            // erase returns the next element, so the loop steps forward only in the other branch.
            item = items_.erase(item);
        } else {
            ++item;
        }
    }
}

} // namespace keldora
