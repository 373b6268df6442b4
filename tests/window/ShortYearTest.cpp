// A year typed with one or two digits into a picker means the year that the same date text reads
// as in the lists, whatever year the picker showed and whether its field shows two digits (C
// locale) or four (Russian).
#include "DateText.h"
#include "WindowTestSupport.h"

#include <QLineEdit>

using namespace keldora::test;

namespace {

int todaysYear = 2026;

// The date text of 15 March of the year as the lists store it: the locale's short date format
// with a four-digit year.
std::string MarchFifteenth(int year) {
    return keldora::FormatDateText(
        keldora::EncodeDateValue(std::chrono::year{year} / std::chrono::March / 15),
        keldora::CurrentShortDateFormat(), keldora::YearDigits::Four);
}

QLineEdit& Edit(keldora::DatePicker& picker) {
    return *picker.findChild<QLineEdit*>();
}

} // namespace

class ShortYearTest : public WindowTest {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void ATypedYearReadsAsInTheLists_data();
    void ATypedYearReadsAsInTheLists();
};

void ShortYearTest::init() {
    keldora::DatePicker::SetCurrentYearSource([] { return todaysYear; });
}

void ShortYearTest::cleanup() {
    CloseWindow();
    keldora::DatePicker::SetCurrentYearSource(nullptr);
}

void ShortYearTest::ATypedYearReadsAsInTheLists_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("shown"); // the year the picker showed before
    QTest::addColumn<int>("today"); // today's year
    QTest::addColumn<int>("meant");
    // Today 2026: two-digit years run from 1976 to 2075.
    QTest::newRow("45 over 1990 is 2045") << "45" << 1990 << 2026 << 2045;
    QTest::newRow("20 over 1990 is 2020") << "20" << 1990 << 2026 << 2020;
    QTest::newRow("80 over 2010 is 1980") << "80" << 2010 << 2026 << 1980;
    QTest::newRow("76, the window's first, over 2000") << "76" << 2000 << 2026 << 1976;
    QTest::newRow("75, the window's last, over 1990") << "75" << 1990 << 2026 << 2075;
    QTest::newRow("one digit over 1990 is 2007") << "7" << 1990 << 2026 << 2007;
    QTest::newRow("90 over 1990 stays 1990") << "90" << 1990 << 2026 << 1990;
    // Another today moves the window with it.
    QTest::newRow("45 over 1990, today 2080") << "45" << 1990 << 2080 << 2045;
    QTest::newRow("20 over 1990, today 2080") << "20" << 1990 << 2080 << 2120;
    QTest::newRow("99 over 2001, today 1990") << "99" << 2001 << 1990 << 1999;
    QTest::newRow("39 over 2001, today 1990") << "39" << 2001 << 1990 << 2039;
    QTest::newRow("40 over 2001, today 1990") << "40" << 2001 << 1990 << 1940;
}

void ShortYearTest::ATypedYearReadsAsInTheLists() {
    QFETCH(QString, typed);
    QFETCH(int, shown);
    QFETCH(int, today);
    QFETCH(int, meant);
    todaysYear = today;
    OpenWith({"Anna", "Boris", "Vera", "Gleb"}, {MarchFifteenth(1990), MarchFifteenth(1990),
                                                 MarchFifteenth(shown), MarchFifteenth(1990)});
    QVERIFY(case_->TakeFailures().isEmpty());
    keldora::DatePicker& picker = *Picker(*form_, "DateTimePicker3");
    QCOMPARE(ShownDate(picker), QDate(shown, 3, 15));

    // The lists read the same text, with the typed digits for its year, as the meant year.
    const QString before = Edit(picker).text();
    const QString yearShown = picker.sectionText(QDateTimeEdit::YearSection);
    QVERIFY(before.endsWith(yearShown));
    const QString text = before.left(before.size() - yearShown.size()) + typed;
    const auto read =
        keldora::ParseDateTextDay(text.toStdString(), keldora::CurrentShortDateFormat(), today);
    QCOMPARE(static_cast<int>(read.year()), meant);

    // The year is the last field: a click at the text's end selects it, the digits replace it.
    QLineEdit& edit = Edit(picker);
    edit.setCursorPosition(static_cast<int>(edit.text().size()));
    const QPoint end = edit.inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    edit.setCursorPosition(0);
    QTest::mouseClick(&edit, Qt::LeftButton, {}, end - QPoint(2, 0));
    QCOMPARE(edit.selectedText(), yearShown);
    QTest::keyClicks(&picker, typed);
    Box(*form_, "ComboBox4")->setFocus();
    QCOMPARE(ValueText(picker), QString("%1-03-15 15:08:28").arg(meant));
    QCOMPARE(ShownText(*Box(*form_, "ComboBox2")), QString(meant == shown ? "Vera" : "Anonimus"));
    QVERIFY(case_->TakeFailures().isEmpty());

    // Added as the main row's date, it is stored with the meant year.
    keldora::DatePicker& main = *Picker(*form_, "DateTimePicker1");
    QLineEdit& mainEdit = Edit(main);
    mainEdit.setCursorPosition(static_cast<int>(mainEdit.text().size()));
    const QPoint mainEnd = mainEdit.inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    mainEdit.setCursorPosition(0);
    QTest::mouseClick(&mainEdit, Qt::LeftButton, {}, mainEnd - QPoint(2, 0));
    QTest::keyClicks(&main, typed);
    Box(*form_, "ComboBox4")->setFocus();
    Click(Button(*form_, "Button3"));
    QVERIFY(case_->TakeFailures().isEmpty());
    QVERIFY(case_->ReadBytes("date.txt").ends_with(MarchFifteenth(meant) + "\r\n"));
}

KELDORA_WINDOW_TEST_MAIN(ShortYearTest)
#include "ShortYearTest.moc"
