// The Calculate and Add name commands, clicked as the user clicks them.
#include "WindowTestSupport.h"

#include <QClipboard>
#include <QDir>
#include <QLineEdit>

#include <sys/resource.h>

using namespace keldora::test;

namespace {

// Names and dates pair up by position. The first entry fills the main row (ComboBox4 with
// DateTimePicker1) and the next three fill rows 1 to 3, so reordering either list changes the
// expected results below.
const std::vector<std::string> Names{"Anna", "Boris", "Vera", "Gleb"};
const std::vector<std::string> Dates{"01.03.1990", "13.03.1990", "15.03.1990", "18.03.1990"};
// The files are compared byte for byte. The last line ends in CRLF too, so a test can form the
// expected file after an add by appending one more line.
const std::string NameBytes = "Anna\r\nBoris\r\nVera\r\nGleb\r\n";
const std::string DateBytes = "01.03.1990\r\n13.03.1990\r\n15.03.1990\r\n18.03.1990\r\n";

// Reads the grid row by row: Label1 to Label3 belong to ComboBox1's person, Label21 to Label23 to
// ComboBox2's and Label31 to Label33 to ComboBox3's.
QStringList Grid(const TForm1& form) {
    return {ValueBox(form, "Label1")->text(),  ValueBox(form, "Label2")->text(),
            ValueBox(form, "Label3")->text(),  ValueBox(form, "Label21")->text(),
            ValueBox(form, "Label22")->text(), ValueBox(form, "Label23")->text(),
            ValueBox(form, "Label31")->text(), ValueBox(form, "Label32")->text(),
            ValueBox(form, "Label33")->text()};
}

// The main row comes first although its box is ComboBox4, so that index i here and in Values means
// the same row.
QStringList Texts(const TForm1& form) {
    return {ShownText(*Box(form, "ComboBox4")), ShownText(*Box(form, "ComboBox1")),
            ShownText(*Box(form, "ComboBox2")), ShownText(*Box(form, "ComboBox3"))};
}

QStringList Values(const TForm1& form) {
    return {
        ValueText(*Picker(form, "DateTimePicker1")), ValueText(*Picker(form, "DateTimePicker2")),
        ValueText(*Picker(form, "DateTimePicker3")), ValueText(*Picker(form, "DateTimePicker4"))};
}

// The grid for Anna as main person. Boris is 12 days from her and gives 2, 16, 28; Vera is 14 days
// away and gives 18, 2, 16; Gleb is 17 days away and gives 44, 20, 2.
const QStringList WorkedExample{"2", "16", "28", "18", "2", "16", "44", "20", "2"};

} // namespace

// Qt Test runs the private slots in turn, with init before and cleanup after each test or data
// row, so a test starts from a newly opened window holding the four people. A function ending in
// _data supplies the rows for the test of the same name. Tests drive the controls and then compare
// three things: what the window shows, what the two files hold and which error boxes were
// reported. TakeFailures hands over the reports so far, so it is called before a step whose own
// reports matter.
class CommandsTest : public WindowTest {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void CalculateFillsTheGridFromThePickers();
    void CalculateWorksFromNamesChosenInTheRows();
    void CalculateTakesAnAnonymousRowFromItsPicker();
    void CalculateFromTheKeyboard();
    void AddNameAppendsToEveryListAndBothFiles();
    void AddNameStoresTheMainRowAsItIs_data();
    void AddNameStoresTheMainRowAsItIs();
    void APastedLineCannotSplitTheLists_data();
    void APastedLineCannotSplitTheLists();
    void TheAddedPersonCanBeChosen();
    void AddingARepeatedNameKeepsTheFirstOnesDate();
    void AddNameAfterAFirstRun();
    void AFailedSaveKeepsThePersonForTheNextSave();
    void AFailedAddKeepsThePersonInTheWindow_data();
    void AFailedAddKeepsThePersonInTheWindow();
};

void CommandsTest::init() {
    OpenWith(Names, Dates);
    QVERIFY(case_->TakeFailures().isEmpty());
}

void CommandsTest::cleanup() {
    CloseWindow();
}

void CommandsTest::CalculateFillsTheGridFromThePickers() {
    QCOMPARE(Grid(*form_), (QStringList{"Label1", "Label2", "Label3", "Label1", "Label2", "Label3",
                                        "Label1", "Label2", "Label3"}));
    Click(Button(*form_, "Button2"));
    QCOMPARE(Grid(*form_), WorkedExample);
    // Counted from 01.03.1990, the dates 13.03, 15.03 and 18.03 give 12, 14 and 17 days. The
    // second click below must give the same grid, so nothing may accumulate between calculations.
    QCOMPARE(form_->Results().DayOffsets(), (std::array<double, 3>{12, 14, 17}));
    Click(Button(*form_, "Button2"));
    QCOMPARE(Grid(*form_), WorkedExample);
    QVERIFY(!Button(*form_, "Button1")->isVisible());
    QVERIFY(case_->TakeFailures().isEmpty());
}

void CommandsTest::CalculateWorksFromNamesChosenInTheRows() {
    // The rows start with other people; each row is then given its person by name.
    OpenWith({"Olga", "Gleb", "Vera", "Boris", "Anna"},
             {"20.11.1985", "18.03.1990", "15.03.1990", "13.03.1990", "01.03.1990"});
    TypeOver(*Box(*form_, "ComboBox4"), "Anna");
    TypeOver(*Box(*form_, "ComboBox1"), "Boris");
    TypeOver(*Box(*form_, "ComboBox2"), "Vera");
    TypeOver(*Box(*form_, "ComboBox3"), "Gleb");
    // Typing looks the name up at each change, so beginnings such as "A" or "An" are reported as
    // errors. They are dropped here; the full names have by then set the four dates of the worked
    // example.
    case_->TakeFailures();
    Click(Button(*form_, "Button2"));
    QCOMPARE(Grid(*form_), WorkedExample);
}

void CommandsTest::CalculateTakesAnAnonymousRowFromItsPicker() {
    StepDay(*Picker(*form_, "DateTimePicker2"), Qt::Key_Up); // 14.03.1990: 13 days
    StepDay(*Picker(*form_, "DateTimePicker2"), Qt::Key_Up); // 15.03.1990: 14 days
    // The row shows Anonimus even though its date is now Vera's: a date reached by stepping is not
    // turned back into a name.
    QCOMPARE(ShownText(*Box(*form_, "ComboBox1")), QString("Anonimus"));
    Click(Button(*form_, "Button2"));
    // Row 1 is now 14 days from the main person, as row 2 is, so both read 18, 2, 16. The old
    // 12-day values would show that the row was still calculated from Boris.
    QCOMPARE(Grid(*form_), (QStringList{"18", "2", "16", "18", "2", "16", "44", "20", "2"}));
    // Changing dates afterwards leaves the grid as the last calculation left it.
    StepDay(*Picker(*form_, "DateTimePicker4"), Qt::Key_Down);
    QCOMPARE(Grid(*form_), (QStringList{"18", "2", "16", "18", "2", "16", "44", "20", "2"}));
}

void CommandsTest::CalculateFromTheKeyboard() {
    Button(*form_, "Button2")->setFocus();
    QTest::keyClick(Button(*form_, "Button2"), Qt::Key_Space);
    QCOMPARE(Grid(*form_), WorkedExample);
}

void CommandsTest::AddNameAppendsToEveryListAndBothFiles() {
    TypeOver(*Box(*form_, "ComboBox4"), "Dmitri");
    case_->TakeFailures();
    // The date is stepped after the name is typed. An unknown name leaves the picker at
    // 01.03.1990, and the step makes it 02.03.1990, which tells Dmitri's stored date apart from
    // Anna's.
    StepDay(*Picker(*form_, "DateTimePicker1"), Qt::Key_Up);
    const QStringList texts = Texts(*form_);
    const QStringList values = Values(*form_);
    Click(Button(*form_, "Button2"));
    // The main date has moved by a day, so WorkedExample no longer applies. This snapshot is what
    // the grid must still show after the add.
    const QStringList grid = Grid(*form_);

    Click(Button(*form_, "Button3"));
    QVERIFY(case_->TakeFailures().isEmpty());
    QCOMPARE(case_->ReadBytes("name.txt"), NameBytes + "Dmitri\r\n");
    QCOMPARE(case_->ReadBytes("date.txt"), DateBytes + "02.03.1990\r\n");
    const QStringList names{"Anna", "Boris", "Vera", "Gleb", "Dmitri"};
    for (const keldora::NameBox* box : {Box(*form_, "ComboBox1"), Box(*form_, "ComboBox2"),
                                        Box(*form_, "ComboBox3"), Box(*form_, "ComboBox4")})
        QCOMPARE(ItemTexts(*box), names);
    // The date list has to grow along with the name lists, because a name's position selects its
    // date.
    QCOMPARE(ItemTexts(*DateListBox(*form_)).last(), QString("02.03.1990"));
    QCOMPARE(Texts(*form_), texts);
    QCOMPARE(Values(*form_), values);
    QCOMPARE(Grid(*form_), grid);
}

void CommandsTest::AddNameStoresTheMainRowAsItIs_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<std::string>("line");
    QTest::newRow("an empty name is an empty line") << QString() << std::string("\r\n");
    QTest::newRow("blanks are kept") << QString("  Ivan ") << std::string("  Ivan \r\n");
    // The five letters take two bytes each in UTF-8, so this row needs a UTF-8 locale to pass.
    QTest::newRow("letters beyond ASCII are written in the locale's charset")
        << QString::fromUtf8("Фёдор")
        << std::string("\xD0\xA4\xD1\x91\xD0\xB4\xD0\xBE\xD1\x80\r\n");
}

void CommandsTest::AddNameStoresTheMainRowAsItIs() {
    QFETCH(QString, name);
    QFETCH(std::string, line);
    Box(*form_, "ComboBox4")->setFocus();
    Box(*form_, "ComboBox4")->lineEdit()->selectAll();
    // The old text is deleted as a separate step because the empty name types no keys that would
    // replace the selection.
    QTest::keyClick(Box(*form_, "ComboBox4"), Qt::Key_Delete);
    TypeKeys(*Box(*form_, "ComboBox4"), name);
    case_->TakeFailures();
    Click(Button(*form_, "Button3"));
    QVERIFY(case_->TakeFailures().isEmpty());
    QCOMPARE(case_->ReadBytes("name.txt"), NameBytes + line);
    // None of these names is in the list, so the picker keeps Anna's date and that is what is
    // stored.
    QCOMPARE(case_->ReadBytes("date.txt"), DateBytes + "01.03.1990\r\n");
    QCOMPARE(Box(*form_, "ComboBox2")->itemText(4), name);
}

void CommandsTest::APastedLineCannotSplitTheLists_data() {
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("shown");
    QTest::newRow("two lines give the first") << "Ivan\nPetrov"
                                              << "Ivan";
    QTest::newRow("a carriage return ends the line too") << "Ivan\r\nPetrov\r\n"
                                                         << "Ivan";
    // The NUL is joined on as a QChar because a plain string literal would end at it, leaving just
    // "Iv".
    QTest::newRow("a NUL character is dropped")
        << QString("Iv") + QChar(u'\0') + QString("an") << "Ivan";
}

void CommandsTest::APastedLineCannotSplitTheLists() {
    // Saved as it is, a line break would give the next start one name more than dates, and a NUL
    // would end the file there.
    QFETCH(QString, pasted);
    QFETCH(QString, shown);
    QGuiApplication::clipboard()->setText(pasted);
    Box(*form_, "ComboBox4")->setFocus();
    Box(*form_, "ComboBox4")->lineEdit()->selectAll();
    QTest::keyClick(Box(*form_, "ComboBox4"), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(ShownText(*Box(*form_, "ComboBox4")), shown);
    // Pasting over the selection is one change of text, so there is one report, unlike typing,
    // which reports each unknown beginning. The quotes are empty because no date was found for
    // "Ivan".
    QCOMPARE(case_->TakeFailures(),
             (QList<Failure>{{"Window_commands", "'' is not a valid date."}}));
    Click(Button(*form_, "Button3"));
    QCOMPARE(case_->ReadBytes("name.txt"), NameBytes + "Ivan\r\n");
}

void CommandsTest::TheAddedPersonCanBeChosen() {
    // The new entry gives its row the stored date at that picker's own time of day.
    TypeOver(*Box(*form_, "ComboBox4"), "Dmitri");
    case_->TakeFailures();
    StepDay(*Picker(*form_, "DateTimePicker1"),
            Qt::Key_Down); // the day wraps within March: 31.03.1990
    Click(Button(*form_, "Button3"));
    Box(*form_, "ComboBox3")->setFocus();
    QTest::keyClick(Box(*form_, "ComboBox3"), Qt::Key_End);
    // Four presses reach index 4 from any of the four older entries. If the row starts further
    // down, the spare presses must stay on the last entry and not wrap round.
    for (int step = 0; step < 4; ++step)
        QTest::keyClick(Box(*form_, "ComboBox3"), Qt::Key_Down);
    QCOMPARE(ShownText(*Box(*form_, "ComboBox3")), QString("Dmitri"));
    QCOMPARE(ValueText(*Picker(*form_, "DateTimePicker4")), QString("1990-03-31 15:08:32"));
    QVERIFY(case_->TakeFailures().isEmpty());
}

void CommandsTest::AddingARepeatedNameKeepsTheFirstOnesDate() {
    TypeOver(*Box(*form_, "ComboBox4"), "Vera");
    case_->TakeFailures();
    StepDay(*Picker(*form_, "DateTimePicker1"), Qt::Key_Up); // 16.03.1990 for the second Vera
    Click(Button(*form_, "Button3"));
    QCOMPARE(case_->ReadBytes("name.txt"), NameBytes + "Vera\r\n");
    QCOMPARE(case_->ReadBytes("date.txt"), DateBytes + "16.03.1990\r\n");
    // Entry 4 is the second Vera, stored with 16.03.1990. The row still gets 15.03.1990, because
    // the date is found through the first entry with that text and not through the clicked
    // position.
    ClickEntry(OpenList(*Box(*form_, "ComboBox1")), 4);
    QCOMPARE(ShownText(*Box(*form_, "ComboBox1")), QString("Vera"));
    QCOMPARE(Picker(*form_, "DateTimePicker2")->date(), QDate(1990, 3, 15));
    QVERIFY(case_->TakeFailures().isEmpty());
}

void CommandsTest::AddNameAfterAFirstRun() {
    // The window that init opened is dropped, pointer first, and a new case is opened without
    // writing any lists, so the window starts without its files.
    form_ = nullptr;
    case_.reset();
    case_ = std::make_unique<WindowCase>();
    form_ = &case_->Open();
    // The one report is for the missing list file. Taking it here keeps it out of the later
    // checks.
    QCOMPARE(case_->TakeFailures().size(), 1);
    TypeOver(*Box(*form_, "ComboBox4"), "Dmitri");
    case_->TakeFailures();
    Click(Button(*form_, "Button3"));
    QVERIFY(case_->TakeFailures().isEmpty());
    QCOMPARE(case_->ReadBytes("name.txt"), std::string("Anna\r\nBoris\r\nVera\r\nGleb\r\nOlga\r\n"
                                                       "Dmitri\r\n"));
    // The first five dates belong to the sample names. The last is the main picker's own starting
    // date, which typing the unknown name "Dmitri" left alone.
    QCOMPARE(case_->ReadBytes("date.txt"),
             std::string("6.03.1989\r\n6.02.1979\r\n8.02.1989\r\n"
                         "4.06.1989\r\n26.05.1989\r\n16.05.2005\r\n"));
    // The second and third rows' lists were never given the name list: the new person stands
    // first there, and choosing it takes the date list's first entry.
    QCOMPARE(ItemTexts(*Box(*form_, "ComboBox2")), QStringList{"Dmitri"});
    QCOMPARE(ItemTexts(*Box(*form_, "ComboBox3")), QStringList{"Dmitri"});
    QCOMPARE(ItemTexts(*Box(*form_, "ComboBox4")).size(), 6);
    QCOMPARE(ShownText(*Box(*form_, "ComboBox2")), QString("ComboBox2"));
    ClickEntry(OpenList(*Box(*form_, "ComboBox2")), 0);
    QCOMPARE(ValueText(*Picker(*form_, "DateTimePicker3")), QString("1989-03-06 15:08:28"));
    QVERIFY(case_->TakeFailures().isEmpty());
}

void CommandsTest::AFailedSaveKeepsThePersonForTheNextSave() {
    // A file-size limit that name.txt's new bytes stay under and date.txt's go past: neither file
    // is replaced, and the new person stays in every box.
    rlimit before{};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit limited = before;
    // The old dates take 48 bytes, so the limit is 50. With Dmitri, name.txt needs 33 bytes and
    // fits, while date.txt needs 60 and does not. Just the soft limit is lowered, which lets the
    // process raise it again. Crossing the limit raises SIGXFSZ, which ends a process that neither
    // ignores nor handles it.
    limited.rlim_cur = DateBytes.size() + 2;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    TypeOver(*Box(*form_, "ComboBox4"), "Dmitri");
    case_->TakeFailures();
    Click(Button(*form_, "Button3"));
    // The limit covers the whole process and a failed QCOMPARE returns at once, so it is lifted
    // before any result is checked. Otherwise later tests would run under it.
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &before), 0);
    QCOMPARE(case_->TakeFailures(), (QList<Failure>{{"Window_commands", "Stream write error."}}));
    // The new name.txt would have fitted, yet the old one stays: it may not be replaced until
    // date.txt has been written as well.
    QCOMPARE(case_->ReadBytes("name.txt"), NameBytes);
    QCOMPARE(case_->ReadBytes("date.txt"), DateBytes);
    for (const keldora::NameBox* box : {Box(*form_, "ComboBox1"), Box(*form_, "ComboBox2"),
                                        Box(*form_, "ComboBox3"), Box(*form_, "ComboBox4")})
        QCOMPARE(box->itemText(4), QString("Dmitri"));
    QCOMPARE(ItemTexts(*DateListBox(*form_)).size(), 5);

    // The second Add name saves the person once, not twice.
    Click(Button(*form_, "Button3"));
    QVERIFY(case_->TakeFailures().isEmpty());
    QCOMPARE(case_->ReadBytes("name.txt"), NameBytes + "Dmitri\r\n");
    QCOMPARE(case_->ReadBytes("date.txt"), DateBytes + "01.03.1990\r\n");
    // A repeated name is normally appended again, as the second Vera is. Staying at five entries
    // shows that the retry saves the person already waiting.
    QCOMPARE(ItemTexts(*Box(*form_, "ComboBox1")).size(), 5);
    QCOMPARE(ItemTexts(*DateListBox(*form_)).size(), 5);
}

void CommandsTest::AFailedAddKeepsThePersonInTheWindow_data() {
    QTest::addColumn<QString>("blocked"); // the file the save cannot replace, made a folder
    QTest::addColumn<QString>("message");
    QTest::newRow("name.txt is a folder") << "name.txt"
                                          << "Cannot create file name.txt.";
    QTest::newRow("date.txt is a folder") << "date.txt"
                                          << "Cannot create file date.txt.";
    // An empty "blocked" stands for the case where name.txt is removed and nothing takes its
    // place. The save then fails on opening the file, not on creating it.
    QTest::newRow("name.txt is gone, date.txt stays") << ""
                                                      << "Cannot open file name.txt.";
}

void CommandsTest::AFailedAddKeepsThePersonInTheWindow() {
    QFETCH(QString, blocked);
    QFETCH(QString, message);
    // The file has to go first, since a folder cannot be made under a name that is in use. This
    // happens after init opened the window, so the lists were already loaded.
    QVERIFY(QFile::remove(case_->Path(blocked.isEmpty() ? "name.txt" : qPrintable(blocked))));
    if (!blocked.isEmpty())
        QVERIFY(QDir().mkdir(case_->Path(qPrintable(blocked))));
    TypeOver(*Box(*form_, "ComboBox4"), "Dmitri");
    case_->TakeFailures();
    Click(Button(*form_, "Button3"));
    const QList<Failure> failures = case_->TakeFailures();
    QCOMPARE(failures.size(), 1);
    QCOMPARE(failures.front().caption, QString("Window_commands"));
    QCOMPARE(failures.front().text, message);

    // Nothing is written, and the person is in every list of the window.
    if (blocked != "name.txt")
        QCOMPARE(case_->ReadBytes("name.txt"), std::string(blocked.isEmpty() ? "" : NameBytes));
    if (blocked != "date.txt")
        QCOMPARE(case_->ReadBytes("date.txt"), DateBytes);
    for (const char* name : {"ComboBox1", "ComboBox2", "ComboBox3", "ComboBox4"})
        QCOMPARE(ItemTexts(*Box(*form_, name)),
                 (QStringList{"Anna", "Boris", "Vera", "Gleb", "Dmitri"}));
    QCOMPARE(ItemTexts(*DateListBox(*form_)).size(), 5);
    // The date is kept with the name after the failed save, so positions in the lists still match.
    QCOMPARE(ItemTexts(*DateListBox(*form_)).back(), QString("01.03.1990"));
    QCOMPARE(Texts(*form_), (QStringList{"Dmitri", "Boris", "Vera", "Gleb"}));
    // The window goes on: the new entry can be chosen.
    ClickEntry(OpenList(*Box(*form_, "ComboBox3")), 4);
    // Gleb's 18.03.1990 gives way to the date added with Dmitri, while the picker keeps its own
    // time of day.
    QCOMPARE(ValueText(*Picker(*form_, "DateTimePicker4")), QString("1990-03-01 15:08:32"));
    QVERIFY(case_->TakeFailures().isEmpty());
}

// Q_OBJECT is used in a .cpp file here, so the .moc file has to be included below, after the class
// definition. Without it the class's meta-object would be undefined when linking.
KELDORA_WINDOW_TEST_MAIN(CommandsTest)
#include "CommandsTest.moc"
