// A first run, without the list files, in locales whose short date format does not read the
// stored layout's sample date texts (written d.mm.yyyy) as they stand.
#include "WindowTestSupport.h"

#include <clocale>
#include <string>

using namespace keldora::test;

class FirstRunTest : public WindowTest {
    Q_OBJECT

private slots:
    void cleanup();

    void SampleNamesGiveTheirDaysInEveryLocale_data();
    void SampleNamesGiveTheirDaysInEveryLocale();
};

void FirstRunTest::cleanup() {
    CloseWindow();
    // Back to the locale the test program started in.
    std::setlocale(LC_TIME, "");
    keldora::ReadShortDateFormat();
}

void FirstRunTest::SampleNamesGiveTheirDaysInEveryLocale_data() {
    QTest::addColumn<QString>("locale"); // LC_TIME
    QTest::addColumn<QString>("dateFile");
    QTest::newRow("C, m/d/y") << "C"
                              << "03/06/1989\r\n02/06/1979\r\n02/08/1989\r\n06/04/1989\r\n"
                                 "05/26/1989\r\n05/26/1989\r\n";
    QTest::newRow("en_US, m/d/y") << "en_US.UTF-8"
                                  << "03/06/1989\r\n02/06/1979\r\n02/08/1989\r\n06/04/1989\r\n"
                                     "05/26/1989\r\n05/26/1989\r\n";
    QTest::newRow("en_GB, d/m/y") << "en_GB.UTF-8"
                                  << "06/03/1989\r\n06/02/1979\r\n08/02/1989\r\n04/06/1989\r\n"
                                     "26/05/1989\r\n26/05/1989\r\n";
    // Texts that the format reads as the same days stay as the layout has them.
    QTest::newRow("ru_RU, d.m.y") << "ru_RU.UTF-8"
                                  << "6.03.1989\r\n6.02.1979\r\n8.02.1989\r\n4.06.1989\r\n"
                                     "26.05.1989\r\n26.05.1989\r\n";
}

void FirstRunTest::SampleNamesGiveTheirDaysInEveryLocale() {
    QFETCH(QString, locale);
    QFETCH(QString, dateFile);
    QVERIFY(std::setlocale(LC_TIME, locale.toLatin1().constData()));
    keldora::ReadShortDateFormat();
    case_ = std::make_unique<WindowCase>();
    form_ = &case_->Open();
    QCOMPARE(case_->TakeFailures(),
             (QList<Failure>{{ExpectedTitle(), "Cannot open file name.txt."}}));

    // Choosing a sample name, by mouse and by the arrow keys, sets its day without an error box.
    ClickEntry(OpenList(*form_->ComboBox1), 1);
    QCOMPARE(form_->ComboBox1->currentText(), QString("Boris"));
    QCOMPARE(ValueText(*form_->DateTimePicker2), QString("1979-02-06 14:47:29"));
    QTest::keyClick(form_->ComboBox1, Qt::Key_Down);
    QCOMPARE(ValueText(*form_->DateTimePicker2), QString("1989-02-08 14:47:29"));
    TypeOver(*form_->ComboBox4, "olga");
    QCOMPARE(ValueText(*form_->DateTimePicker1), QString("1989-05-26 14:41:09"));
    case_->TakeFailures(); // for "o" to "olg", which name no one

    // Add name stores the samples in the locale's format, so that the next start reads them.
    QTest::mouseClick(form_->Button3, Qt::LeftButton);
    QVERIFY(case_->TakeFailures().isEmpty());
    QCOMPARE(QString::fromStdString(case_->ReadBytes("date.txt")), dateFile);
    CloseWindow();
}

KELDORA_WINDOW_TEST_MAIN(FirstRunTest)
#include "FirstRunTest.moc"
