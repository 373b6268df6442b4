// The window for every user: what a screen reader reads through Qt's accessibility interfaces
// (those the desktop's bridge reads), the grid's contrast in any palette, and the menu keys.
#include "TextContrast.h"
#include "WindowTestSupport.h"

#include <QAccessible>
#include <QMenu>
#include <QStyleFactory>
#include <QTimer>

#include <functional>

using namespace keldora::test;

namespace {

// Every interface below root, root first, as a reader's review walks it.
void Walk(QAccessibleInterface* root, const std::function<void(QAccessibleInterface&)>& visit,
          int depth = 0) {
    QVERIFY2(depth < 20, "the tree has a cycle");
    visit(*root);
    for (int index = 0; index < root->childCount(); ++index) {
        QAccessibleInterface* child = root->child(index);
        QVERIFY(child != nullptr);
        QCOMPARE(root->indexOfChild(child), index);
        Walk(child, visit, depth + 1);
    }
}

// A palette of the kind a dark colour scheme gives: light text on dark grounds.
QPalette DarkPalette() {
    QPalette dark;
    const QColor ground(0x2a, 0x2e, 0x32);
    const QColor text(0xfc, 0xfc, 0xfc);
    dark.setColor(QPalette::Window, ground);
    dark.setColor(QPalette::WindowText, text);
    dark.setColor(QPalette::Base, QColor(0x1b, 0x1e, 0x20));
    dark.setColor(QPalette::Text, text);
    dark.setColor(QPalette::Button, QColor(0x31, 0x36, 0x3b));
    dark.setColor(QPalette::ButtonText, text);
    dark.setColor(QPalette::Highlight, QColor(0x3d, 0xae, 0xe9));
    dark.setColor(QPalette::HighlightedText, text);
    return dark;
}

// Opens the window's menu with a key, from the control that has the focus, and gives the texts
// of the menu that opens; a menu runs its own loop, so it is looked for from a timer.
QStringList MenuFromKey(QWidget& focused, int key, Qt::KeyboardModifiers modifiers) {
    return TextsOfMenuOpenedBy([&] {
        // The key is the window's shortcut, which works in the active window: after a menu closes,
        // the offscreen platform has no window manager to make it active again.
        QApplication::setActiveWindow(focused.window());
        if (!QTest::qWaitFor([&] { return QApplication::activeWindow() == focused.window(); },
                             5000))
            qWarning("the window is not active");
        focused.setFocus();
        if (!QTest::qWaitFor([&] { return focused.hasFocus(); }, 5000))
            qWarning("no focus");
        QTest::keyClick(&focused, static_cast<Qt::Key>(key), modifiers);
    });
}

} // namespace

class AccessibilityTest : public WindowTest {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void TheOpenListReadsTheEntriesInView();
    void SteppingAnnouncesEachEntry();
    void ALongListHasOnlyTheRowsInView();
    void HiddenControlsAreNotInTheTree();
    void TheGridStaysReadableInEveryPalette_data();
    void TheGridStaysReadableInEveryPalette();
    void TheChartWindowReadsAsText();
    void EscapeClosesTheChartWindow();
    void ShiftF10OpensTheWindowsMenu();

private:
    QString style_;
    QPalette palette_;
};

void AccessibilityTest::initTestCase() {
    style_ = QApplication::style()->name();
    palette_ = QApplication::palette();
}

void AccessibilityTest::init() {
    OpenWith({"Anna", "Борис", "Vera", "Gleb", "Dmitri"},
             {"01.03.1990", "13.03.1990", "15.03.1990", "18.03.1990", "20.11.1985"});
    QVERIFY(case_->TakeFailures().isEmpty());
}

void AccessibilityTest::cleanup() {
    CloseWindow();
    QApplication::setStyle(style_);
    QApplication::setPalette(palette_);
}

void AccessibilityTest::TheOpenListReadsTheEntriesInView() {
    keldora::NameBox& box = *Box(*form_, "ComboBox2");
    QAccessibleInterface* closed = QAccessible::queryAccessibleInterface(box.view());
    QVERIFY(closed != nullptr);
    QCOMPARE(closed->childCount(), 0);

    QAbstractItemView& view = OpenList(box);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&view);
    QCOMPARE(list->role(), QAccessible::List);
    QCOMPARE(list->childCount(), 5);
    QStringList names;
    for (int row = 0; row < list->childCount(); ++row) {
        QAccessibleInterface* item = list->child(row);
        QCOMPARE(item->role(), QAccessible::ListItem);
        QCOMPARE(item->parent(), list);
        QVERIFY(!item->state().invisible);
        QVERIFY(view.viewport()
                    ->rect()
                    .translated(view.viewport()->mapToGlobal(QPoint(0, 0)))
                    .contains(item->rect()));
        QCOMPARE(list->childAt(item->rect().center().x(), item->rect().center().y()), item);
        names.append(item->text(QAccessible::Name));
    }
    // Decoded as the box shows them.
    QCOMPARE(names, ItemTexts(box));
    QCOMPARE(names.at(1), QString::fromUtf8("Борис"));
    // The box showed Vera when it opened: her entry has the focus.
    QVERIFY(list->focusChild() != nullptr);
    QCOMPARE(list->focusChild()->text(QAccessible::Name), QString("Vera"));
    QVERIFY(list->focusChild()->state().focused);
}

void AccessibilityTest::SteppingAnnouncesEachEntry() {
    // Each step moves the focus to the entry it chooses, which the list announces as its focused
    // item; what a reader then reads is that item. (Qt passes the announcement on only to a
    // platform bridge, which the offscreen platform has none of.)
    keldora::NameBox& box = *Box(*form_, "ComboBox2");
    QAbstractItemView& view = OpenList(box);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&view);
    const auto focused = [&] {
        QAccessibleInterface* item = list->focusChild();
        if (item == nullptr || !item->state().focused || list->indexOfChild(item) < 0)
            return QString("(no focused item in view)");
        return item->text(QAccessible::Name);
    };
    const QList<std::pair<Qt::Key, QString>> steps{{Qt::Key_Down, "Gleb"},
                                                   {Qt::Key_Down, "Dmitri"},
                                                   {Qt::Key_Up, "Gleb"},
                                                   {Qt::Key_Up, "Vera"},
                                                   {Qt::Key_Up, QString::fromUtf8("Борис")}};
    for (const auto& [key, name] : steps) {
        QTest::keyClick(&view, key);
        QCOMPARE(focused(), name);
        QCOMPARE(ShownText(box), name);
    }
    // Each step chose its entry, as the reader was told.
    QCOMPARE(ValueText(*Picker(*form_, "DateTimePicker3")), QString("1990-03-13 15:08:28"));
}

void AccessibilityTest::ALongListHasOnlyTheRowsInView() {
    std::vector<std::string> names, dates;
    constexpr int People = 200000;
    for (int person = 0; person < People; ++person) {
        names.push_back("Person " + std::to_string(person));
        dates.push_back("01.03.1990");
    }
    OpenWith(names, dates);
    keldora::NameBox& box = *Box(*form_, "ComboBox3");
    QAbstractItemView& view = OpenList(box);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&view);
    const int inView = list->childCount();
    QVERIFY(inView >= 1 && inView <= 8);
    QTest::keyClick(&view, Qt::Key_End);
    QCOMPARE(list->childCount(), inView);
    QCOMPARE(list->child(inView - 1)->text(QAccessible::Name), QString("Person 199999"));
    QCOMPARE(list->focusChild()->text(QAccessible::Name), QString("Person 199999"));
    QCOMPARE(list->child(inView), nullptr);
    // An item a reader kept from before the jump is out of view now, not in the list's rows.
    QTest::keyClick(&view, Qt::Key_Home);
    QAccessibleInterface* first = list->child(0);
    QTest::keyClick(&view, Qt::Key_End);
    QVERIFY(first->state().invisible);
    QCOMPARE(list->indexOfChild(first), -1);
}

void AccessibilityTest::HiddenControlsAreNotInTheTree() {
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(form_);
    const QWidget* hiddenButton = Control(*form_, "Button1");
    const QWidget* dateList = Control(*form_, "ComboBox11");
    const QStringList dates = ItemTexts(*DateListBox(*form_));
    int visited = 0;
    Walk(window, [&](QAccessibleInterface& node) {
        ++visited;
        for (const QObject* object = node.object(); object != nullptr; object = object->parent())
            QVERIFY2(object != hiddenButton && object != dateList,
                     qPrintable(node.text(QAccessible::Name)));
        QVERIFY2(!dates.contains(node.text(QAccessible::Name)),
                 qPrintable(node.text(QAccessible::Name)));
    });
    // The visible controls are all there: four rows, two buttons, nine value boxes.
    QVERIFY(visited >= 1 + 4 + 4 + 2 + 9);
    QCOMPARE(
        window->indexOfChild(QAccessible::queryAccessibleInterface(Control(*form_, "Button1"))),
        -1);
}

void AccessibilityTest::TheGridStaysReadableInEveryPalette_data() {
    QTest::addColumn<QPalette>("palette");
    QTest::addColumn<QString>("style");
    QTest::addColumn<QList<QColor>>("texts"); // red, green and aqua column
    const QColor black(Qt::black);
    QTest::newRow("light palette: black on every fill")
        << QPalette() << QString() << QList<QColor>{black, black, black};
    // The light text keeps red (3.9:1) and green (5.0:1); on aqua (1.1:1) it turns black.
    const QColor light(0xfc, 0xfc, 0xfc);
    QTest::newRow("dark palette under Fusion")
        << DarkPalette() << QString("Fusion") << QList<QColor>{light, light, black};
    // Grey reads on none: black on red (5.3:1 against white's 4.0), white on green (5.1:1
    // against black's 4.1), black on aqua.
    QPalette dim = DarkPalette();
    dim.setColor(QPalette::WindowText, QColor(0x9a, 0x9a, 0x9a));
    QTest::newRow("grey text: black or white, whichever reads better")
        << dim << QString("Fusion") << QList<QColor>{black, QColor(Qt::white), black};
}

void AccessibilityTest::TheGridStaysReadableInEveryPalette() {
    QFETCH(QPalette, palette);
    QFETCH(QString, style);
    QFETCH(QList<QColor>, texts);
    // Style and palette change while the window is open, as a desktop's colour scheme does.
    if (!style.isEmpty())
        QApplication::setStyle(style);
    QApplication::setPalette(palette);
    QCoreApplication::processEvents(); // windows hear of it from a posted event
    const QList<QColor> fills{QColor(255, 0, 0), QColor(0, 128, 0), QColor(0, 255, 255)};
    const QList<QStringList> grid{{"Label1", "Label21", "Label31"},
                                  {"Label2", "Label22", "Label32"},
                                  {"Label3", "Label23", "Label33"}};
    for (int column = 0; column < 3; ++column) {
        for (const QString& name : grid[column]) {
            const QPalette& colours = ValueBox(*form_, name)->palette();
            QCOMPARE(colours.color(QPalette::Window), fills[column]);
            QCOMPARE(colours.color(QPalette::WindowText), texts[column]);
            QVERIFY(keldora::ContrastRatio(colours.color(QPalette::WindowText),
                                           colours.color(QPalette::Window)) >= 3.0);
        }
    }
    // The other controls keep the palette's own colours, which belong together.
    for (const char* name : {"ComboBox4", "DateTimePicker1", "Button2", "Button3", "ComboBox1"}) {
        const QPalette& colours = Control(*form_, name)->palette();
        QCOMPARE(colours.color(QPalette::Text), form_->palette().color(QPalette::Text));
        QCOMPARE(colours.color(QPalette::Base), form_->palette().color(QPalette::Base));
        QCOMPARE(colours.color(QPalette::ButtonText), form_->palette().color(QPalette::ButtonText));
    }
    QCOMPARE(form_->palette().color(QPalette::WindowText), palette.color(QPalette::WindowText));
}

void AccessibilityTest::TheChartWindowReadsAsText() {
    form_->ShowChartClick(form_);
    keldora::ChartWindow* chart = form_->ChartView();
    QVERIFY(chart != nullptr);
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(chart);
    QCOMPARE(reader->role(), QAccessible::Chart);
    QCOMPARE(reader->text(QAccessible::Name), QString("Chart"));
    const QString summary = reader->text(QAccessible::Description);
    QVERIFY2(summary.startsWith("Anna, born 01.03.1990; Борис, born 13.03.1990; Vera, born "
                                "15.03.1990; Gleb, born 18.03.1990. From "),
             qPrintable(summary));
    // Four persons share no days.
    QCOMPARE(reader->childCount(), 0);

    // Two persons, 1 to 7 May 2024: the days they share, one item each.
    constexpr keldora::DateValue May1 = 45413;
    chart->SetChart(keldora::MakeChartData({{"Anna", 32933}, {"Boris", 32945}}, May1, 7, May1));
    QCOMPARE(reader->text(QAccessible::Description),
             QString("Anna, born 01.03.1990; Boris, born 13.03.1990. From 01.05.2024 to "
                     "07.05.2024."));
    QStringList days;
    for (int index = 0; index < reader->childCount(); ++index) {
        QCOMPARE(reader->child(index)->role(), QAccessible::ListItem);
        QCOMPARE(reader->indexOfChild(reader->child(index)), index);
        days.append(reader->child(index)->text(QAccessible::Name));
    }
    QCOMPARE(days, chart->SharedDays());
    QVERIFY2(days.contains("02.05.2024: both high: intellectual"), qPrintable(days.join('|')));
    QVERIFY2(days.contains("05.05.2024: both high: intellectual; both critical: physical"),
             qPrintable(days.join('|')));
    QVERIFY(!days.join('|').contains("01.05.2024"));
}

void AccessibilityTest::EscapeClosesTheChartWindow() {
    form_->ShowChartClick(form_);
    QPointer<keldora::ChartWindow> chart = form_->ChartView();
    QVERIFY(QTest::qWaitForWindowExposed(chart));
    QTest::keyClick(chart, Qt::Key_Escape);
    QTRY_VERIFY(chart == nullptr);
    QVERIFY(form_->isVisible());
    QVERIFY(case_->TakeFailures().isEmpty());
}

void AccessibilityTest::ShiftF10OpensTheWindowsMenu() {
    // What the Menu key does, which the X server's platform turns into a menu request itself.
    QCOMPARE(MenuFromKey(*Button(*form_, "Button2"), Qt::Key_F10, Qt::ShiftModifier),
             QStringList{QString("Show chart\u2026")});
    // A name box keeps its own menu, as under the mouse.
    const QStringList boxMenu =
        MenuFromKey(*Box(*form_, "ComboBox1"), Qt::Key_F10, Qt::ShiftModifier);
    QVERIFY(!boxMenu.isEmpty());
    QVERIFY(!boxMenu.contains(QString("Show chart\u2026")));
    QVERIFY(case_->TakeFailures().isEmpty());
}

KELDORA_WINDOW_TEST_MAIN(AccessibilityTest)
#include "AccessibilityTest.moc"
