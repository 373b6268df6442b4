/*
 * Decides what assistive tools are told about three kinds of widget. Qt asks the factory for an
 * interface by class name, and the factory answers with a list interface, a main window that
 * leaves out its hidden controls, or a chart that presents its shared days as list items. The
 * answers are read from the live widgets at each question, so they follow changes without being
 * notified. Only the chart keeps something of its own: the ids of the items it has handed out,
 * which it must give back to Qt when it goes.
 */
#include "Accessibility.h"

#include "ChartWindow.h"
#include "DropDownAccessible.h"
#include "DropDownView.h"
#include "Unit1.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>

#include <vector>

namespace keldora {

namespace {

// The main window without the controls it never shows: the hidden button of the day-offset
// step and the hidden box of the date list would otherwise stand in a reader's review, the
// date list's entries claiming to be visible.
class FormAccessible : public QAccessibleWidget {
public:
    explicit FormAccessible(QWidget* form) : QAccessibleWidget(form, QAccessible::Client) {}

    // Count, child and index all go through the same filtered list, so they agree with one
    // another. With a hidden control second of three, the third one has index 1.
    int childCount() const override { return static_cast<int>(Shown().size()); }
    QAccessibleInterface* child(int index) const override {
        const std::vector<QAccessibleInterface*> shown = Shown();
        return index >= 0 && static_cast<std::size_t>(index) < shown.size()
                   ? shown[static_cast<std::size_t>(index)]
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const std::vector<QAccessibleInterface*> shown = Shown();
        const auto found = std::find(shown.begin(), shown.end(), child);
        return found == shown.end() ? -1 : static_cast<int>(found - shown.begin());
    }

private:
    std::vector<QAccessibleInterface*> Shown() const {
        std::vector<QAccessibleInterface*> shown;
        for (int index = 0; index < QAccessibleWidget::childCount(); ++index) {
            QAccessibleInterface* child = QAccessibleWidget::child(index);
            const auto* control = child ? qobject_cast<QWidget*>(child->object()) : nullptr;
            // A child without a widget behind it is kept, as there is nothing to ask. A control
            // out of sight only because its window is hidden does not count as hidden by itself
            // and stays listed.
            if (child != nullptr && !(control != nullptr && control->isHidden()))
                shown.push_back(child);
        }
        return shown;
    }
};

// One shared day of the chart, read from the window whenever asked.
class SharedDayItem : public QAccessibleInterface {
public:
    SharedDayItem(ChartWindow* window, int index) : window_(window), index_(index) {}

    // An item can outlive what it describes: the window pointer turns null when the window is
    // destroyed, and the list of days can become shorter than the index. Either way the item has
    // no name and reports itself invalid.
    bool isValid() const override {
        return window_ != nullptr && index_ < window_->SharedDays().size();
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return window_ != nullptr ? window_->windowHandle() : nullptr;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return window_ != nullptr ? QAccessible::queryAccessibleInterface(window_) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name && isValid() ? window_->SharedDays().value(index_)
                                                      : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invalid = !isValid();
        state.readOnly = true;
        return state;
    }

private:
    QPointer<ChartWindow> window_;
    int index_;
};

// The chart as a reader hears it: its title as the name, the persons and days as the
// description, and the days two persons share as the items of a list.
class ChartAccessible : public QAccessibleWidget {
public:
    explicit ChartAccessible(ChartWindow* window) : QAccessibleWidget(window, QAccessible::Chart) {}
    ~ChartAccessible() override {
        // The items have no QObject whose end would remove them, so Qt would keep them registered
        // until they are deleted by id.
        for (const QAccessible::Id id : items_)
            QAccessible::deleteAccessibleInterface(id);
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Description)
            return Window().Summary();
        return QAccessibleWidget::text(kind);
    }
    // Counts the days there are now, not the items made so far, which can be fewer or more.
    int childCount() const override { return static_cast<int>(Window().SharedDays().size()); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount())
            return nullptr;
        // Items are made on demand and in order, so an item's place in items_ equals its day's
        // index: asking for child 2 first makes 0, 1 and 2. They are kept when the days become
        // fewer and serve again when there are more.
        while (items_.size() <= static_cast<std::size_t>(index)) {
            auto* item = new SharedDayItem(&Window(), static_cast<int>(items_.size()));
            items_.push_back(QAccessible::registerAccessibleInterface(item));
        }
        return QAccessible::accessibleInterface(items_[static_cast<std::size_t>(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (std::size_t index = 0; index < items_.size(); ++index)
            if (QAccessible::accessibleInterface(items_[index]) == child)
                return static_cast<int>(index) < childCount() ? static_cast<int>(index) : -1;
        return -1;
    }
    // The items report no rectangle, so no point of the chart can lead to one.
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

private:
    // The cast holds because the factory makes this interface only for the chart's class.
    ChartWindow& Window() const { return *static_cast<ChartWindow*>(widget()); }

    mutable std::vector<QAccessible::Id> items_;
};

// The names must match the classes' full names, namespace included; after a rename the class would
// quietly fall back to Qt's standard interface. Null means the object is none of ours and Qt looks
// further. Qt takes ownership of what is returned.
QAccessibleInterface* Factory(const QString& className, QObject* object) {
    if (className == QLatin1String("keldora::DropDownView"))
        return new DropDownAccessible(static_cast<DropDownView*>(object));
    if (className == QLatin1String("keldora::ChartWindow"))
        return new ChartAccessible(static_cast<ChartWindow*>(object));
    if (className == QLatin1String("TForm1"))
        return new FormAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

void InstallAccessibility() {
    QAccessible::installFactory(Factory);
}

} // namespace keldora
