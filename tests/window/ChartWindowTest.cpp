// The chart window: a right click on the window offers it, it shows the four rows' people from
// today with the chart's painting routine, and it leaves the main window as it was.
#include "ChartPainter.h"
#include "WindowTestSupport.h"

#include <QAction>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTimer>

using namespace keldora::test;

namespace {

const std::vector<std::string> Names{"Anna", "Boris", "Vera", "Gleb"};
const std::vector<std::string> Dates{"01.03.1990", "13.03.1990", "15.03.1990", "18.03.1990"};
constexpr keldora::DateValue Anna = 32933; // 1 March 1990
const QString ShowChart = QStringLiteral("Show chart\u2026");

// A right click on the widget at the point, through the window as the platform delivers it, so
// that the window turns it into a context menu request.
void RightClick(QWidget* widget, QPoint at) {
    QTest::mouseClick(widget->window()->windowHandle(), Qt::RightButton, {},
                      widget->mapTo(widget->window(), at));
}

// Right-clicks the widget at the point and returns the texts of the menu that opens, closing it
// again.
QStringList MenuTexts(QWidget* widget, QPoint at) {
    return TextsOfMenuOpenedBy([&] { RightClick(widget, at); });
}

QStringList MenuTexts(QWidget* widget) {
    return MenuTexts(widget, widget->rect().center());
}

// Opens the chart from the window's own menu, as the user does.
void ChooseShowChart(TForm1& form) {
    RightClick(ValueBox(form, "Label22"), ValueBox(form, "Label22")->rect().center());
    QMenu* menu = nullptr;
    QVERIFY(QTest::qWaitFor(
        [&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; },
        2000));
    QAction* action = menu->findChild<QAction*>(QStringLiteral("ShowChart"));
    QVERIFY(action != nullptr);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
}

QStringList Labels(const keldora::ChartData& chart) {
    QStringList labels;
    for (const keldora::ChartPerson& person : chart.persons)
        labels.append(QString::fromStdString(person.label));
    return labels;
}

std::vector<keldora::DateValue> Births(const keldora::ChartData& chart) {
    std::vector<keldora::DateValue> births;
    for (const keldora::ChartPerson& person : chart.persons)
        births.push_back(person.birth);
    return births;
}

// A spot of the window's own, between its controls.
QPoint FreeSpot(const QWidget& form) {
    for (int y = 0; y < form.height(); ++y)
        for (int x = 0; x < form.width(); ++x)
            if (form.childAt(x, y) == nullptr)
                return {x, y};
    return {-1, -1};
}

bool Shows(const QImage& image, QColor color) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == color)
                return true;
    return false;
}

// Everything the main window shows, and the files it keeps.
QStringList State(const TForm1& form, const WindowCase& folder) {
    QStringList state{ShownText(*Box(form, "ComboBox4")),
                      ShownText(*Box(form, "ComboBox1")),
                      ShownText(*Box(form, "ComboBox2")),
                      ShownText(*Box(form, "ComboBox3")),
                      ValueText(*Picker(form, "DateTimePicker1")),
                      ValueText(*Picker(form, "DateTimePicker2")),
                      ValueText(*Picker(form, "DateTimePicker3")),
                      ValueText(*Picker(form, "DateTimePicker4")),
                      ValueBox(form, "Label1")->text(),
                      ValueBox(form, "Label22")->text(),
                      ValueBox(form, "Label33")->text(),
                      QString::fromStdString(folder.ReadBytes("name.txt")),
                      QString::fromStdString(folder.ReadBytes("date.txt"))};
    state.append(ItemTexts(*Box(form, "ComboBox1")));
    return state;
}

} // namespace

class ChartWindowTest : public WindowTest {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void ARightClickOnTheWindowOffersTheChart_data();
    void ARightClickOnTheWindowOffersTheChart();
    void TheBoxesAndPickersKeepTheirOwnMenus_data();
    void TheBoxesAndPickersKeepTheirOwnMenus();
    void TheChartShowsTheFourRowsFromToday();
    void ShowingAgainShowsTheRowsAsTheyAreNow();
    void ClosingTheChartChangesNothing();
};

void ChartWindowTest::init() {
    OpenWith(Names, Dates);
    QVERIFY(case_->TakeFailures().isEmpty());
}

void ChartWindowTest::cleanup() {
    QVERIFY(case_->TakeFailures().isEmpty());
    CloseWindow();
}

void ChartWindowTest::ARightClickOnTheWindowOffersTheChart_data() {
    QTest::addColumn<QString>("control");
    QTest::newRow("on_a_percentage") << "Label22";
    QTest::newRow("on_Calculate") << "Button2";
    QTest::newRow("on_the_window_itself") << "TForm1";
}

void ChartWindowTest::ARightClickOnTheWindowOffersTheChart() {
    QFETCH(QString, control);
    QWidget* widget = control == "TForm1" ? form_ : form_->findChild<QWidget*>(control);
    QVERIFY(widget != nullptr);
    const QPoint at = widget == form_ ? FreeSpot(*form_) : widget->rect().center();
    QVERIFY(widget != form_ || form_->childAt(at) == nullptr);
    QCOMPARE(MenuTexts(widget, at), QStringList{ShowChart});
    QVERIFY(form_->ChartView() == nullptr);
}

void ChartWindowTest::TheBoxesAndPickersKeepTheirOwnMenus_data() {
    QTest::addColumn<QString>("control");
    QTest::newRow("main_name_box") << "ComboBox4";
    QTest::newRow("comparison_name_box") << "ComboBox2";
    QTest::newRow("main_picker") << "DateTimePicker1";
    QTest::newRow("comparison_picker") << "DateTimePicker3";
}

void ChartWindowTest::TheBoxesAndPickersKeepTheirOwnMenus() {
    QFETCH(QString, control);
    auto* widget = form_->findChild<QWidget*>(control);
    QVERIFY(widget != nullptr);
    QWidget* edit = widget->findChild<QLineEdit*>();
    QVERIFY(edit != nullptr);
    const QStringList texts = MenuTexts(edit);
    QVERIFY2(!texts.isEmpty(), "the control's own menu did not open");
    QVERIFY(!texts.contains(ShowChart));
}

void ChartWindowTest::TheChartShowsTheFourRowsFromToday() {
    ChooseShowChart(*form_);
    keldora::ChartWindow* chart = form_->ChartView();
    QVERIFY(chart != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(chart));
    QVERIFY(chart->isWindow());
    QCOMPARE(Labels(chart->Chart()), (QStringList{"Anna", "Boris", "Vera", "Gleb"}));
    QCOMPARE(Births(chart->Chart()),
             (std::vector<keldora::DateValue>{Anna, Anna + 12, Anna + 14, Anna + 17}));
    QCOMPARE(chart->Chart().first, keldora::LocalToday());
    QCOMPARE(chart->Chart().days, 31);
    QCOMPARE(chart->Chart().today, std::optional<int>(0));

    // What the window shows is what the painting routine draws at its size.
    const QImage shown = chart->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QImage drawn(chart->size(), QImage::Format_RGB32);
    {
        QPainter painter(&drawn);
        keldora::PaintChart(painter, QSizeF(chart->size()), chart->Chart());
    }
    QCOMPARE(shown, drawn);
    // And it is a chart, not an empty window: the curves are on it in the cycles' colours.
    for (const keldora::Cycle cycle : keldora::AllCycles)
        QVERIFY(Shows(shown, keldora::CycleColor(cycle)));
}

void ChartWindowTest::ShowingAgainShowsTheRowsAsTheyAreNow() {
    ChooseShowChart(*form_);
    keldora::ChartWindow* chart = form_->ChartView();
    QVERIFY(chart != nullptr);
    // A comparison row's date changed by hand: the row shows "Anonimus" and the new day.
    StepDay(*Picker(*form_, "DateTimePicker4"), Qt::Key_Up);
    QCOMPARE(ShownText(*Box(*form_, "ComboBox3")), QString("Anonimus"));
    ChooseShowChart(*form_);
    QCOMPARE(form_->ChartView(), chart);
    QCOMPARE(Labels(chart->Chart()), (QStringList{"Anna", "Boris", "Vera", "Anonimus"}));
    QCOMPARE(Births(chart->Chart()).back(), Anna + 18);
}

void ChartWindowTest::ClosingTheChartChangesNothing() {
    QTest::mouseClick(Button(*form_, "Button2"), Qt::LeftButton);
    const QStringList before = State(*form_, *case_);
    ChooseShowChart(*form_);
    QPointer<keldora::ChartWindow> chart = form_->ChartView();
    QVERIFY(chart != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(chart));
    QCOMPARE(State(*form_, *case_), before);
    QVERIFY(chart->close());
    QTRY_VERIFY(chart == nullptr);
    QVERIFY(form_->ChartView() == nullptr);
    QCOMPARE(State(*form_, *case_), before);
    QVERIFY(form_->isVisible());
    // The window goes on as before: Calculate gives the same grid, the chart opens again.
    QTest::mouseClick(Button(*form_, "Button2"), Qt::LeftButton);
    QCOMPARE(State(*form_, *case_), before);
    ChooseShowChart(*form_);
    QVERIFY(form_->ChartView() != nullptr);
}

KELDORA_WINDOW_TEST_MAIN(ChartWindowTest)
#include "ChartWindowTest.moc"
