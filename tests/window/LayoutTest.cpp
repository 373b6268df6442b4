// The window as the stored layout builds it: caption, size, controls, tab order, colours, font,
// icon, and what it tells a screen reader.
#include "WindowTestSupport.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include <set>

using namespace keldora::test;

namespace {

// The first person goes to the main row and the other three to rows 1 to 3. The texts expected in
// the geometry table and by the screen reader test depend on this order.
const std::vector<std::string> Names{"Anna", "Boris", "Vera", "Gleb"};
const std::vector<std::string> Dates{"01.03.1990", "13.03.1990", "15.03.1990", "18.03.1990"};

} // namespace

// Each test gets a newly opened window with the same four people, and most of them just read its
// properties. The tab order test moves the focus, and the screen reader test clicks Calculate.
// Expected sizes and positions are exact pixels, so a change to the stored layout has to be
// matched here.
class LayoutTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void TheWindowIsFixedAndCaptioned();
    void ControlsStandWhereTheLayoutPutsThem_data();
    void ControlsStandWhereTheLayoutPutsThem();
    void TabVisitsTheControlsInTheirOrder();
    void TheGridIsColouredAndCaptionedByColumn();
    void EveryPercentageFitsItsBox();
    void EveryControlUsesTheWindowsFont();
    void ThePickersShowTheShortDateFormat();
    void TheIconIsOurOwn();
    void AScreenReaderHearsTheBoxesAndLabels();

private:
    // The window is opened through case_, and form_ merely points to it. The pointer is therefore
    // cleared before case_ is reset.
    std::unique_ptr<WindowCase> case_;
    TForm1* form_ = nullptr;
};

void LayoutTest::init() {
    case_ = std::make_unique<WindowCase>();
    // Both files must exist before Open, because the window fills its lists while starting and
    // reports an error if they are missing.
    case_->WriteList("name.txt", Names);
    case_->WriteList("date.txt", Dates);
    form_ = &case_->Open();
    QVERIFY(case_->TakeFailures().isEmpty());
}

void LayoutTest::cleanup() {
    form_ = nullptr;
    case_.reset();
}

void LayoutTest::TheWindowIsFixedAndCaptioned() {
    QCOMPARE(Form1, form_);
    QCOMPARE(form_->windowTitle(), QString("KELDORA (mix Tolmar v 1.0)"));
    QCOMPARE(form_->size(), QSize(241, 149));
    // Equal minimum and maximum sizes are what stop the user from resizing the window. The 241 by
    // 149 area ends exactly at the right edge of ComboBox4 (120 + 121) and the bottom of ComboBox3
    // (128 + 21).
    QCOMPARE(form_->minimumSize(), QSize(241, 149));
    QCOMPARE(form_->maximumSize(), QSize(241, 149));
    QCOMPARE(form_->pos(), QPoint(243, 165));
    const Qt::WindowFlags flags = form_->windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(flags & Qt::WindowSystemMenuHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    // The title bar shows the caption alone: no application display name is appended to it.
    QVERIFY(QGuiApplication::applicationDisplayName() == QCoreApplication::applicationName());
    // These two controls exist but stay hidden, so they are left out of the geometry table, whose
    // test requires visibility.
    QVERIFY(!Control(*form_, "Button1")->isVisible());
    QVERIFY(!Control(*form_, "ComboBox11")->isVisible());
}

void LayoutTest::ControlsStandWhereTheLayoutPutsThem_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    const auto row = [](const char* name, QRect geometry, const char* text) {
        QTest::newRow(name) << QString(name) << geometry << QString::fromUtf8(text);
    };
    row("DateTimePicker1", {8, 8, 105, 21}, "01.03.1990");
    row("ComboBox4", {120, 8, 121, 21}, "Anna");
    row("Button2", {0, 32, 241, 17}, "Рассчёт");
    row("Button3", {0, 56, 241, 17}, "Добавить имя");
    row("ComboBox1", {0, 80, 81, 21}, "Boris");
    row("DateTimePicker2", {88, 80, 81, 21}, "13.03.1990");
    row("ComboBox2", {0, 104, 81, 21}, "Vera");
    row("DateTimePicker3", {88, 104, 81, 21}, "15.03.1990");
    row("ComboBox3", {0, 128, 81, 21}, "Gleb");
    row("DateTimePicker4", {88, 128, 81, 21}, "18.03.1990");
    // Grid columns start 24 pixels apart and are 17 wide, so the last ends at 224 + 17 = 241, the
    // window's edge. Rows are also 24 apart, each 8 pixels below the top of its name box.
    row("Label1", {176, 88, 17, 13}, "Label1");
    row("Label2", {200, 88, 17, 13}, "Label2");
    row("Label3", {224, 88, 17, 13}, "Label3");
    // The caption differs from the object name: each grid row starts with Label1, Label2 and
    // Label3 as its texts.
    row("Label21", {176, 112, 17, 13}, "Label1");
    row("Label22", {200, 112, 17, 13}, "Label2");
    row("Label23", {224, 112, 17, 13}, "Label3");
    row("Label31", {176, 136, 17, 13}, "Label1");
    row("Label32", {200, 136, 17, 13}, "Label2");
    row("Label33", {224, 136, 17, 13}, "Label3");
}

void LayoutTest::ControlsStandWhereTheLayoutPutsThem() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QWidget* control = Control(*form_, name);
    QVERIFY(control);
    QVERIFY(control->isVisible());
    QCOMPARE(control->geometry(), geometry);
    // Each kind of control keeps its text in a different property. A control of some other kind
    // leaves this empty and fails the comparison, since no row expects an empty text.
    QString shown;
    if (auto* box = qobject_cast<QComboBox*>(control))
        shown = box->currentText();
    else if (auto* picker = qobject_cast<QDateTimeEdit*>(control))
        shown = picker->text();
    else if (auto* button = qobject_cast<QPushButton*>(control))
        shown = button->text();
    else if (auto* label = qobject_cast<QLabel*>(control))
        shown = label->text();
    QCOMPARE(shown, text);
}

void LayoutTest::TabVisitsTheControlsInTheirOrder() {
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Picker(*form_, "DateTimePicker1")));
    // The order follows neither rows nor columns. It begins after DateTimePicker1, which has the
    // focus at the start, and ends there, so ten Tabs make a full circle.
    const QList<QWidget*> order{
        Picker(*form_, "DateTimePicker2"), Button(*form_, "Button2"),
        Box(*form_, "ComboBox1"),          Button(*form_, "Button3"),
        Box(*form_, "ComboBox2"),          Box(*form_, "ComboBox3"),
        Picker(*form_, "DateTimePicker3"), Picker(*form_, "DateTimePicker4"),
        Box(*form_, "ComboBox4"),          Picker(*form_, "DateTimePicker1")};
    // A control whose editor has the focus counts as focused.
    const auto focused = [] {
        // An editable box or a picker can hand the focus to an inner editor, so the search climbs
        // the parents to the named control. It gives null if there is none.
        QWidget* widget = QApplication::focusWidget();
        while (widget && !widget->objectName().startsWith(QLatin1String("ComboBox")) &&
               !widget->objectName().startsWith(QLatin1String("DateTimePicker")) &&
               !widget->objectName().startsWith(QLatin1String("Button")))
            widget = widget->parentWidget();
        return widget;
    };
    for (QWidget* next : order) {
        // The key goes to whatever has the focus at that moment. One Tab must leave a control,
        // even a picker with separate day, month and year sections.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(focused(), next);
    }
    // The focus already stands on the last entry, so going back starts at the one before it,
    // ComboBox4, and ends at DateTimePicker2 after nine steps.
    for (auto previous = order.rbegin() + 1; previous != order.rend(); ++previous) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(focused(), *previous);
    }
}

void LayoutTest::TheGridIsColouredAndCaptionedByColumn() {
    // Colour depends on the column alone: red, green and cyan repeat in all three rows.
    const std::array<QColor, 3> colours{QColor(255, 0, 0), QColor(0, 128, 0), QColor(0, 255, 255)};
    const std::array<std::array<QLabel*, 3>, 3> grid{
        {{ValueBox(*form_, "Label1"), ValueBox(*form_, "Label2"), ValueBox(*form_, "Label3")},
         {ValueBox(*form_, "Label21"), ValueBox(*form_, "Label22"), ValueBox(*form_, "Label23")},
         {ValueBox(*form_, "Label31"), ValueBox(*form_, "Label32"), ValueBox(*form_, "Label33")}}};
    for (const auto& row : grid)
        for (std::size_t column = 0; column < 3; ++column) {
            QLabel* label = row[column];
            QVERIFY(!label->wordWrap());
            QCOMPARE(label->alignment(), Qt::AlignLeft | Qt::AlignTop);
            QCOMPARE(label->focusPolicy(), Qt::NoFocus);
            // The label is drawn into an image and its bottom pixel row is checked, y = 12 of a
            // height of 13, across all 17 columns. This assumes one image pixel per layout pixel.
            const QImage image = label->grab().toImage();
            // Below the caption's letters the box shows its colour alone, edge to edge.
            for (int x = 0; x < 17; ++x)
                QCOMPARE(image.pixelColor(x, 12), colours[column]);
        }
}

void LayoutTest::EveryPercentageFitsItsBox() {
    const QFontMetrics metrics(ValueBox(*form_, "Label1")->font());
    // Steps of two cover the even percentages from 0 to 100, including 100 with its three digits.
    for (int percentage = 0; percentage <= 100; percentage += 2) {
        const QString text = QString::number(percentage);
        QVERIFY2(metrics.horizontalAdvance(text) <= 17, qPrintable(text));
        // The advance is the room the text takes, and this is where its ink ends. Pixels count
        // from 0, so the last one inside the box is 16 and the comparison is strict.
        QVERIFY2(metrics.boundingRect(text).right() < 17, qPrintable(text));
    }
    QVERIFY(metrics.height() <= 13);
}

void LayoutTest::EveryControlUsesTheWindowsFont() {
    // A size in pixels does not change with the screen's resolution, which the fixed 17 by 13
    // boxes rely on.
    QCOMPARE(form_->font().pixelSize(), 11);
    for (const QWidget* control : form_->findChildren<QWidget*>())
        QCOMPARE(control->font(), form_->font());
}

void LayoutTest::ThePickersShowTheShortDateFormat() {
    // The Russian short date format: day, month and four-digit year with full stops.
    QCOMPARE(Picker(*form_, "DateTimePicker1")->displayFormat(), QString("dd'.'MM'.'yyyy"));
    QVERIFY(Picker(*form_, "DateTimePicker1")->calendarPopup());
    // These are the limits QDateTimeEdit has by default; the lower one is the first day of the
    // Gregorian calendar in Britain.
    QCOMPARE(Picker(*form_, "DateTimePicker1")->minimumDate(), QDate(1752, 9, 14));
    QCOMPARE(Picker(*form_, "DateTimePicker1")->maximumDate(), QDate(9999, 12, 31));
}

void LayoutTest::TheIconIsOurOwn() {
    const QImage icon = keldora::MainIcon().pixmap(32, 32).toImage();
    // An icon may return a smaller pixmap than the one asked for, so the size is checked before
    // pixels are read up to 31.
    QCOMPARE(icon.size(), QSize(32, 32));
    std::set<QRgb> colours;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            colours.insert(icon.pixel(x, y));
    // More than two colours rules out a blank or two-tone picture, and the upper bound keeps the
    // icon to sixteen.
    QVERIFY(colours.size() > 2);
    QVERIFY(colours.size() <= 16);
    QCOMPARE(form_->windowIcon().pixmap(32, 32).toImage(), icon);
}

void LayoutTest::AScreenReaderHearsTheBoxesAndLabels() {
    // A control without an accessible interface gives a marker text, so the comparison fails with
    // a readable message and no null pointer is used.
    const auto hears = [](QWidget* control, QAccessible::Text kind) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        return accessible ? accessible->text(kind) : QString("(no interface)");
    };
    QCOMPARE(hears(form_, QAccessible::Name), QString("KELDORA (mix Tolmar v 1.0)"));
    // Which box is which the description tells: on Linux a box's name is its text.
    QCOMPARE(hears(Box(*form_, "ComboBox1"), QAccessible::Description), QString("Person 1's name"));
    QCOMPARE(hears(Box(*form_, "ComboBox1"), QAccessible::Value), QString("Boris"));
    QCOMPARE(hears(Box(*form_, "ComboBox4"), QAccessible::Description),
             QString("Main person's name"));
    // Picker numbers run one ahead of person numbers, because DateTimePicker1 belongs to the main
    // person.
    QCOMPARE(hears(Picker(*form_, "DateTimePicker3"), QAccessible::Description),
             QString("Person 2's birth date"));
    QCOMPARE(hears(Picker(*form_, "DateTimePicker3"), QAccessible::Value), QString("15.03.1990"));
    QCOMPARE(hears(Button(*form_, "Button2"), QAccessible::Name), QString::fromUtf8("Рассчёт"));
    QCOMPARE(hears(ValueBox(*form_, "Label1"), QAccessible::Name), QString("Label1"));
    QCOMPARE(hears(ValueBox(*form_, "Label32"), QAccessible::Description),
             QString("Person 3's emotional compatibility in percent"));
    // The names read before the click were captions. Afterwards they must follow the new texts: 2
    // for Boris at 12 days and 44 for Gleb at 17 days, both in the first column.
    QTest::mouseClick(Button(*form_, "Button2"), Qt::LeftButton);
    QCOMPARE(hears(ValueBox(*form_, "Label1"), QAccessible::Name), QString("2"));
    QCOMPARE(hears(ValueBox(*form_, "Label31"), QAccessible::Name), QString("44"));
}

KELDORA_WINDOW_TEST_MAIN(LayoutTest)
#include "LayoutTest.moc"
