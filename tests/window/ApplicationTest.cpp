// The application object: the title, the error box and the guard; and the pickers' display
// format made from the short date format.
#include "WindowTestSupport.h"

#include "DisplayFormat.h"
#include "Errors.h"

#include <QMessageBox>
#include <QTimer>

#include <stdexcept>

using namespace keldora::test;

// Checks text rules against tables and failure handling against the one shared Application
// instance. Qt Test runs a slot once for each row that the slot of the same name ending in _data
// adds, and QFETCH reads the row's columns. A check that reports failures creates a WindowCase
// first and reads them back with TakeFailures(); TheErrorBox creates none and so meets the real
// modal box.
class ApplicationTest : public QObject {
    Q_OBJECT

private slots:
    void TitleFromTheExecutablesFileName_data();
    void TitleFromTheExecutablesFileName();
    void ThisProgramsTitle();
    void TheErrorBox();
    void TheFullStopRule_data();
    void TheFullStopRule();
    void TheGuardKeepsWhatWasDoneAndGoesOn();
    void AFailureClosesAnOpenList();
    void DisplayFormat_data();
    void DisplayFormat();
};

void ApplicationTest::TitleFromTheExecutablesFileName_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("title");
    // The cut is at the first full stop, not the last: CALC.V2.EXE gives "Calc", not "Calc.v2".
    QTest::newRow("the first letter keeps its case, the rest is lower case, cut at the full stop")
        << "/opt/tools/CALC.V2.EXE"
        << "Calc";
    QTest::newRow("a lower-case name stays") << "/usr/bin/calc.exe"
                                             << "calc";
    QTest::newRow("a name without a full stop") << "/usr/local/bin/keldora"
                                                << "keldora";
    // The folders have to go before the cut, or the full stop in "a.b" would end the title.
    QTest::newRow("a full stop in a folder does not count") << "/home/a.b/Keldora"
                                                            << "Keldora";
    QTest::newRow("letters beyond ASCII")
        << QString::fromUtf8("/x/ÄPFEL.bin") << QString::fromUtf8("Äpfel");
    // The limit counts the whole path: "/", 250 letters and "/" take 252 characters, which leaves
    // three of the 255 for the name, so KEL becomes "Kel".
    QTest::newRow("only the first 255 characters count") << "/" + QString(250, 'd') + "/KELDORA"
                                                         << "Kel";
    QTest::newRow("no file name") << ""
                                  << "";
}

void ApplicationTest::TitleFromTheExecutablesFileName() {
    QFETCH(QString, fileName);
    QFETCH(QString, title);
    QCOMPARE(keldora::ApplicationTitle(fileName), title);
}

void ApplicationTest::ThisProgramsTitle() {
    QCOMPARE(keldora::Application::Instance().Title(), QString("Window_application"));
}

void ApplicationTest::TheErrorBox() {
    // The real box: closed by its OK button once it has been looked at.
    QString caption, text;
    // The starting values differ from the expected ones, so the comparisons below cannot pass
    // unless the callback has filled them in.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    Qt::WindowModality modality = Qt::NonModal;
    // Queued before the failure is reported, because ReportFailure blocks until the box is closed;
    // the timer fires inside the box's own event loop. The locals captured by reference are still
    // alive then.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        caption = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = box->standardButtons();
        modality = box->windowModality();
        // The click ends the box's event loop and lets ReportFailure return, so everything is read
        // from the box before it.
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    keldora::Application::Instance().ReportFailure("'<b>x</b>' is not a valid date");
    QCOMPARE(caption, QString("Window_application"));
    QCOMPARE(text, QString("'<b>x</b>' is not a valid date."));
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(modality, Qt::ApplicationModal);
    QVERIFY(!QApplication::activeModalWidget());
}

// The last byte decides: one above '.' (0x2E) gets a full stop, so '1' (0x31) does, while ')'
// (0x29) and a space (0x20) do not.
void ApplicationTest::TheFullStopRule_data() {
    QTest::addColumn<std::string>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a letter gets a full stop")
        << std::string("Stream write error") << "Stream write error.";
    QTest::newRow("a digit gets one") << std::string("Cannot open file 1") << "Cannot open file 1.";
    QTest::newRow("a full stop stays alone") << std::string("Done.") << "Done.";
    QTest::newRow("a parenthesis gets none") << std::string("(none)") << "(none)";
    QTest::newRow("a space gets none") << std::string("'x' ") << "'x' ";
    QTest::newRow("the empty message stays empty") << std::string() << "";
    // The last byte, 0xB0, must compare as unsigned: 176 is above 46, whereas as a signed char it
    // would be negative and get no full stop.
    QTest::newRow("a byte of another code page is above the full stop")
        << std::string("Cannot open file \xD0\xB0") << QString::fromUtf8("Cannot open file а.");
    // Each character gives one question mark, not each byte: C2 9B is one control and E2 80 AE one
    // override. The literal is split after \x9b because the digit 1 would otherwise be read as
    // part of the escape.
    QTest::newRow("controls and overrides in a quoted text show as question marks")
        << std::string("'\x1b]0;x\x07\xc2\x9b"
                       "1m\xe2\x80\xae"
                       "y' is not a valid date")
        << "'?]0;x??1m?y' is not a valid date.";
}

void ApplicationTest::TheFullStopRule() {
    QFETCH(std::string, message);
    QFETCH(QString, shown);
    WindowCase windowCase;
    keldora::Application::Instance().ReportFailure(message);
    QCOMPARE(windowCase.TakeFailures(), (QList<Failure>{{"Window_application", shown}}));
}

void ApplicationTest::TheGuardKeepsWhatWasDoneAndGoesOn() {
    WindowCase windowCase;
    QStringList done;
    keldora::Application& application = keldora::Application::Instance();
    // The exception ends only this action: "before" stays in the list and the next Guard call
    // still runs.
    application.Guard([&] {
        done << "before";
        throw keldora::EFOpenError("name.txt");
    });
    application.Guard([&] {
        done << "a failure of the library";
        // An exception of the standard library is reported like the program's own, with its what()
        // text and the added full stop.
        throw std::length_error("vector::reserve");
    });
    application.Guard([&] { done << "after"; });
    QCOMPARE(done, (QStringList{"before", "a failure of the library", "after"}));
    QCOMPARE(windowCase.TakeFailures(),
             (QList<Failure>{{"Window_application", "Cannot open file name.txt."},
                             {"Window_application", "vector::reserve."}}));
}

void ApplicationTest::AFailureClosesAnOpenList() {
    WindowCase windowCase;
    windowCase.WriteList("name.txt", {"Anna", "Boris", "Vera", "Gleb"});
    windowCase.WriteList("date.txt", {"01.03.1990", "13.03.1990", "15.03.1990", "18.03.1990"});
    TForm1& form = windowCase.Open();
    QAbstractItemView& list = OpenList(*Box(form, "ComboBox2"));
    // Checked first, so that the last visibility check cannot pass on a list that never opened.
    QVERIFY(list.isVisible());
    keldora::Application::Instance().ReportFailure("Stream write error");
    QVERIFY(!list.isVisible());
    // Just the reported failure: opening the window and the list adds none.
    QCOMPARE(windowCase.TakeFailures().size(), 1);
}

void ApplicationTest::DisplayFormat_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<char>("separator");
    QTest::addColumn<QString>("format");
    // Each '/' of the pattern becomes the separator, quoted as literal text. Months turn into
    // capital M, since a small m means minutes in a Qt format.
    QTest::newRow("Russian") << "dd/mm/yyyy" << '.' << "dd'.'MM'.'yyyy";
    QTest::newRow("American, short") << "m/d/yy" << '/' << "M'/'d'/'yy";
    QTest::newRow("ISO") << "yyyy/mm/dd" << '-' << "yyyy'-'MM'-'dd";
    QTest::newRow("capitals are the same letters") << "DD/MM/YYYY" << '.' << "dd'.'MM'.'yyyy";
    // Neighbouring literals share one pair of quotes, as ', ' does, and three y's widen to four.
    QTest::newRow("names of months and days")
        << "dddd, d mmmm yyy" << '/' << "dddd', 'd' 'MMMM' 'yyyy";
    QTest::newRow("more letters than a field has") << "ddddd mmmmm y" << '/' << "dddd' 'MMMM' 'yy";
    // Inside Qt's quotes an apostrophe is written twice, so the format opens with d and three
    // quotes. The separator that follows joins the same literal.
    QTest::newRow("quoted text, with a quote of the other kind inside")
        << "d\"'s day\"/m/yy" << '/' << "d'''s day/'M'/'yy";
    QTest::newRow("an unclosed quote takes the rest")
        << "yyyy/mm/dd' (Gregorian)" << '/' << "yyyy'/'MM'/'dd' (Gregorian)'";
    // Only the letters gg, hh and nn go; the spaces and the colon around them stay as literals.
    QTest::newRow("letters that a date text leaves out")
        << "gg yyyy/mm/dd hh:nn" << '/' << "' 'yyyy'/'MM'/'dd' :'";
    QTest::newRow("a pattern without a date field falls back") << "'x'" << '.' << "M'.'d'.'yy";
}

void ApplicationTest::DisplayFormat() {
    QFETCH(QString, pattern);
    QFETCH(char, separator);
    QFETCH(QString, format);
    keldora::ShortDateFormat shortDateFormat;
    shortDateFormat.pattern = pattern.toStdString();
    shortDateFormat.separator = separator;
    QCOMPARE(keldora::QtDisplayFormat(shortDateFormat), format);
}

KELDORA_WINDOW_TEST_MAIN(ApplicationTest)
#include "ApplicationTest.moc"
