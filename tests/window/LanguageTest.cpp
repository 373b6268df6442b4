// The window in the language of LC_MESSAGES: its menu, the chart window, the controls' accessible
// names and the chart's labels in Russian under a Russian locale, in English under any other;
// the caption, the button captions and "Anonimus" the same in every locale. The program is run
// once per locale (tests/window/CMakeLists.txt).
#include "ChartText.h"
#include "WindowTestSupport.h"
#include "WindowTranslations.h"

#include <QAction>
#include <QMenu>
#include <QTimer>

#include <clocale>
#include <cstring>

using namespace keldora::test;

namespace {

bool Russian() {
    return std::strncmp(std::setlocale(LC_MESSAGES, nullptr), "ru_", 3) == 0;
}

QString Expected(const char* english, const char* russian) {
    return QString::fromUtf8(Russian() ? russian : english);
}

// Right-clicks the widget and returns the menu that opens, left open.
QMenu* OpenMenu(QWidget* widget) {
    QTest::mouseClick(widget->window()->windowHandle(), Qt::RightButton, {},
                      widget->mapTo(widget->window(), widget->rect().center()));
    QMenu* menu = nullptr;
    const bool opened = QTest::qWaitFor(
        [&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; },
        2000);
    return opened ? menu : nullptr;
}

} // namespace

class LanguageTest : public WindowTest {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The catalogues the build wrote, as the program finds them beside itself.
        keldora::InstallTranslations(KELDORA_BUILD_DIR);
    }
    void init() {
        OpenWith({"Anna", "Boris", "Vera", "Gleb"},
                 {"01.03.1990", "13.03.1990", "15.03.1990", "18.03.1990"});
    }
    void cleanup() { CloseWindow(); }

    void TheMenuAndTheChartWindowSpeakTheLanguage() {
        QMenu* menu = OpenMenu(ValueBox(*form_, "Label22"));
        QVERIFY(menu != nullptr);
        auto* action = menu->findChild<QAction*>(QStringLiteral("ShowChart"));
        QVERIFY(action != nullptr);
        QCOMPARE(action->text(), Expected("Show chart\u2026", "Показать график…"));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        QVERIFY(form_->ChartView() != nullptr);
        QCOMPARE(form_->ChartView()->windowTitle(), Expected("Chart", "График"));
    }

    void TheControlsAreNamedInTheLanguage() {
        QCOMPARE(Picker(*form_, "DateTimePicker1")->accessibleName(),
                 Expected("Main person's birth date", "Дата рождения главного человека"));
        QCOMPARE(Button(*form_, "Button2")->accessibleDescription(),
                 Expected("Calculates the compatibility of persons 1 to 3 with the main person",
                          "Рассчитывает совместимость людей 1–3 с главным человеком"));
    }

    void TheChartIsLabelledInTheLanguage() {
        QCOMPARE(keldora::ChartText("today"), Expected("today", "сегодня"));
        QCOMPARE(keldora::ChartText("Intellectual: both critical"),
                 Expected("Intellectual: both critical", "Интел.: у обоих критический"));
    }

    void TheWindowsOwnTextsAreTheSameInEveryLanguage() {
        QCOMPARE(form_->windowTitle(), QStringLiteral("KELDORA (mix Tolmar v 1.0)"));
        QCOMPARE(Button(*form_, "Button2")->text(), QStringLiteral("Рассчёт"));
        QCOMPARE(Button(*form_, "Button3")->text(), QStringLiteral("Добавить имя"));
        StepDay(*Picker(*form_, "DateTimePicker4"), Qt::Key_Up);
        QCOMPARE(ShownText(*Box(*form_, "ComboBox3")), QStringLiteral("Anonimus"));
    }
};

KELDORA_WINDOW_TEST_MAIN(LanguageTest)

#include "LanguageTest.moc"
