// Start-up: the rows filled from name.txt and date.txt, and every way a start-up can fail.
#include "WindowTestSupport.h"

#include <optional>

using namespace keldora::test;

namespace {

// These are the entries the window holds before any file is loaded, expected wherever a missing
// file stops the loading. Order and spelling count, down to the one-digit days.
const QStringList BuiltInNames{"Anna", "Boris", "Vera", "Gleb", "Olga"};
const QStringList BuiltInDates{"6.03.1989", "6.02.1979", "8.02.1989", "4.06.1989", "26.05.1989"};
const QStringList FourNames{"Anna", "Boris", "Vera", "Gleb"};
const QStringList FourDates{"01.03.1990", "13.03.1990", "15.03.1990", "18.03.1990"};
// The day each picker shows until start-up sets it, so finding it on a picker means that loading
// did not get that far.
const QDate LayoutDay(2005, 5, 16);
// The same days as FourDates, in the same order. A change to one must be made in the other.
const QDate Day1(1990, 3, 1), Day2(1990, 3, 13), Day3(1990, 3, 15), Day4(1990, 3, 18);

// A list file's content, or none for a missing file.
using ListFile = std::optional<QStringList>;

// The entries are turned into UTF-8, the form in which the list files are written and the window's
// own lists are compared.
std::vector<std::string> Bytes(const QStringList& entries) {
    std::vector<std::string> bytes;
    for (const QString& entry : entries)
        bytes.push_back(entry.toStdString());
    return bytes;
}

using Dates = QList<QDate>;

} // namespace

// A test data column needs a type known to Qt's meta-type system. The macro has to stand at global
// scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(ListFile)

class StartUpTest : public QObject {
    Q_OBJECT

private slots:
    void FillsTheRowsAndLists_data();
    void FillsTheRowsAndLists();
    void KeepsThePickersTimesOfDay();
};

void StartUpTest::FillsTheRowsAndLists_data() {
    QTest::addColumn<ListFile>("nameFile");
    QTest::addColumn<ListFile>("dateFile");
    QTest::addColumn<QString>("failure");   // empty: no error box
    QTest::addColumn<Dates>("pickers");     // DateTimePicker1 to 4
    QTest::addColumn<QStringList>("texts"); // main row, then comparison rows 1 to 3
    QTest::addColumn<QStringList>("comboBox1");
    QTest::addColumn<QStringList>("comboBox2and3");
    QTest::addColumn<QStringList>("comboBox4");
    QTest::addColumn<QStringList>("dateList");

    // "ComboBox1" stands twice because the main row's box, ComboBox4, starts with the same text as
    // the first comparison row's.
    const QStringList layoutTexts{"ComboBox1", "ComboBox1", "ComboBox2", "ComboBox3"};
    const Dates layoutDays{LayoutDay, LayoutDay, LayoutDay, LayoutDay};

    // Setting the rows starts none of their reactions: no lookup of "Vera" in her box, no
    // "Anonimus" for a date set by the program.
    QTest::newRow("each row shows one person: the main row the first, the others the next three")
        << ListFile(FourNames) << ListFile(FourDates) << QString() << Dates{Day1, Day2, Day3, Day4}
        << FourNames << FourNames << FourNames << FourNames << FourDates;
    // The name list is needed first: date.txt is present here, and still the built-in dates stay.
    QTest::newRow("first run without name.txt keeps the built-in lists and texts")
        << ListFile() << ListFile(FourDates) << "Cannot open file name.txt." << layoutDays
        << layoutTexts << BuiltInNames << QStringList() << BuiltInNames << BuiltInDates;
    // ComboBox1 already has the new names while ComboBox4 keeps the built-in ones, which is why
    // the table has separate columns for them.
    QTest::newRow("without date.txt only the name list is loaded")
        << ListFile(FourNames) << ListFile() << "Cannot open file date.txt." << layoutDays
        << layoutTexts << FourNames << QStringList() << BuiltInNames << BuiltInDates;
    // The fourth picker asks for an entry that a list of three does not have and gets the empty
    // text.
    QTest::newRow("a short date list sets the pickers it reaches and no name box")
        << ListFile(FourNames) << ListFile(FourDates.mid(0, 3)) << "'' is not a valid date."
        << Dates{Day1, Day2, Day3, LayoutDay} << layoutTexts << FourNames << FourNames << FourNames
        << FourDates.mid(0, 3);
    // The third date is valid, but it comes after the failure and is not set.
    QTest::newRow("an invalid date text stops at its picker")
        << ListFile(FourNames) << ListFile(QStringList{"01.03.1990", "1990-03-13", "15.03.1990"})
        << "'1990-03-13' is not a valid date." << Dates{Day1, LayoutDay, LayoutDay, LayoutDay}
        << layoutTexts << FourNames << FourNames << FourNames
        << QStringList{"01.03.1990", "1990-03-13", "15.03.1990"};
    // 13.09.1752 is readable as a date, so the refusal comes from the picker and has another
    // message than a bad text.
    QTest::newRow("a date before the picker's range is refused and the picker keeps its value")
        << ListFile(FourNames)
        << ListFile(QStringList{"01.03.1990", "13.03.1990", "13.09.1752", "18.03.1990"})
        << "Failed to set calendar date or time." << Dates{Day1, Day2, LayoutDay, LayoutDay}
        << layoutTexts << FourNames << FourNames << FourNames
        << QStringList{"01.03.1990", "13.03.1990", "13.09.1752", "18.03.1990"};
    // A missing name is no failure, unlike a missing date: rows three and four show an empty text
    // beside their dates.
    QTest::newRow("a short name list leaves the rows beyond it without a name")
        << ListFile(FourNames.mid(0, 2)) << ListFile(FourDates) << QString()
        << Dates{Day1, Day2, Day3, Day4} << QStringList{"Anna", "Boris", "", ""}
        << FourNames.mid(0, 2) << FourNames.mid(0, 2) << FourNames.mid(0, 2) << FourDates;
    // An empty file is not a missing one. It replaces the built-in entries with none, and the
    // failure comes from the first picker and not from opening the file.
    QTest::newRow("empty files give empty lists and fail on the first date")
        << ListFile(QStringList()) << ListFile(QStringList()) << "'' is not a valid date."
        << layoutDays << layoutTexts << QStringList() << QStringList() << QStringList()
        << QStringList();
}

void StartUpTest::FillsTheRowsAndLists() {
    QFETCH(ListFile, nameFile);
    QFETCH(ListFile, dateFile);
    QFETCH(QString, failure);
    QFETCH(Dates, pickers);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, comboBox1);
    QFETCH(QStringList, comboBox2and3);
    QFETCH(QStringList, comboBox4);
    QFETCH(QStringList, dateList);

    // Each data row gets a case of its own, and the files must be written before Open, which reads
    // them. A list without a value writes no file.
    WindowCase windowCase;
    if (nameFile)
        windowCase.WriteList("name.txt", Bytes(*nameFile));
    if (dateFile)
        windowCase.WriteList("date.txt", Bytes(*dateFile));
    TForm1& form = windowCase.Open();

    // Start-up reports one failure at most, since it stops there. An empty text in the table means
    // none.
    const QList<Failure> expected =
        failure.isEmpty() ? QList<Failure>() : QList<Failure>{{"Window_startup", failure}};
    QCOMPARE(windowCase.TakeFailures(), expected);
    QCOMPARE((Dates{ShownDate(*Picker(form, "DateTimePicker1")),
                    ShownDate(*Picker(form, "DateTimePicker2")),
                    ShownDate(*Picker(form, "DateTimePicker3")),
                    ShownDate(*Picker(form, "DateTimePicker4"))}),
             pickers);
    QCOMPARE((QStringList{ShownText(*Box(form, "ComboBox4")), ShownText(*Box(form, "ComboBox1")),
                          ShownText(*Box(form, "ComboBox2")), ShownText(*Box(form, "ComboBox3"))}),
             texts);
    QCOMPARE(ItemTexts(*Box(form, "ComboBox1")), comboBox1);
    QCOMPARE(ItemTexts(*Box(form, "ComboBox2")), comboBox2and3);
    QCOMPARE(ItemTexts(*Box(form, "ComboBox3")), comboBox2and3);
    QCOMPARE(ItemTexts(*Box(form, "ComboBox4")), comboBox4);
    QCOMPARE(ItemTexts(*DateListBox(form)), dateList);
    // The lists are the people lists themselves, not copies that could drift apart.
    QCOMPARE(form.People().nameList, keldora::EntryList(Bytes(comboBox1)));
    QCOMPARE(form.People().dateList, keldora::EntryList(Bytes(dateList)));
}

// Loading replaces the day and leaves the time. The third date is refused, so pickers 1 and 2 show
// loaded days and 3 and 4 the layout's day, and all four keep their own times.
void StartUpTest::KeepsThePickersTimesOfDay() {
    WindowCase windowCase;
    windowCase.WriteList("name.txt", Bytes(FourNames));
    windowCase.WriteList("date.txt", {"01.03.1990", "13.03.1990", "13.09.1752", "18.03.1990"});
    TForm1& form = windowCase.Open();
    QCOMPARE(windowCase.TakeFailures().size(), 1);
    QCOMPARE(ValueText(*Picker(form, "DateTimePicker1")), QString("1990-03-01 14:41:09"));
    QCOMPARE(ValueText(*Picker(form, "DateTimePicker2")), QString("1990-03-13 14:47:29"));
    QCOMPARE(ValueText(*Picker(form, "DateTimePicker3")), QString("2005-05-16 15:08:28"));
    QCOMPARE(ValueText(*Picker(form, "DateTimePicker4")), QString("2005-05-16 15:08:32"));
}

KELDORA_WINDOW_TEST_MAIN(StartUpTest)
#include "StartUpTest.moc"
