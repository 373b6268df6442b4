// The controls under the user's keys and mouse: the pickers' fields and calendar, the buttons
// from the keyboard, and stepping through a name box whose text matches no entry.
#include "WindowTestSupport.h"

#include <QCalendarWidget>
#include <QLineEdit>

using namespace keldora::test;

namespace {

// The two lists pair by position, so Vera, third in one, has 15.03.1990, third in the other. The
// expectations below rest on this: with DateTimePicker3 at 15.03.1990 ComboBox2 shows Vera, and at
// a date outside the list it shows Anonimus.
const std::vector<std::string> Names{"Anna", "Boris", "Vera", "Gleb"};
const std::vector<std::string> Dates{"01.03.1990", "13.03.1990", "15.03.1990", "18.03.1990"};

// Reaches the line edit inside the picker by its type, since the picker does not offer it
// publicly. The tests need it for the caret and the selected text.
QLineEdit& Edit(keldora::DatePicker& picker) {
    return *picker.findChild<QLineEdit*>();
}

// Clicks the picker's text just before the character at position, with the caret elsewhere.
void ClickText(keldora::DatePicker& picker, int position) {
    QLineEdit& edit = Edit(picker);
    // The caret goes to the position first only because its rectangle tells where on the screen
    // that character begins.
    edit.setCursorPosition(position);
    const QPoint at = edit.inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    // Moving the caret off again makes the click do the work: for position 0 it goes to the end
    // (10 in 15.03.1990), for every other position to 0. Left in place, it could hide a click that
    // had no effect.
    edit.setCursorPosition(position == 0 ? static_cast<int>(edit.text().size()) : 0);
    QTest::mouseClick(&edit, Qt::LeftButton, {}, at);
}

} // namespace

// Qt Test finds the cases through the private slots. A slot with a _data twin runs once for each
// row the twin adds, and init and cleanup run around each row, so no row sees what an earlier one
// typed or saved.
class UserInputTest : public WindowTest {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void AClickSelectsTheWholeFieldAndDigitsFillIt_data();
    void AClickSelectsTheWholeFieldAndDigitsFillIt();
    void ArrowsMoveBetweenTheFields();
    void AShortYearMeansTheYearItReadsAsInTheLists_data();
    void AShortYearMeansTheYearItReadsAsInTheLists();
    void KeysOpenTheCalendarAndChangeNothing_data();
    void KeysOpenTheCalendarAndChangeNothing();
    void EnterAndSpacePressAFocusedButton_data();
    void EnterAndSpacePressAFocusedButton();
    void SteppingFromAnUnmatchedTextChoosesTheFirstEntry_data();
    void SteppingFromAnUnmatchedTextChoosesTheFirstEntry();
};

void UserInputTest::init() {
    OpenWith(Names, Dates);
    // Start-up with these lists must report nothing. If this check fails, Qt Test skips the case
    // itself, and a case that passes it begins with an empty record.
    QVERIFY(case_->TakeFailures().isEmpty());
}

void UserInputTest::cleanup() {
    CloseWindow();
}

// In dd.MM.yyyy, caret positions 0 to 2 touch the day, 3 to 5 the month and 6 to 10 the year, so
// the rows try the edges and middles of the fields. Each expected value changes just the clicked
// field and keeps the time of day, which the text does not show.
void UserInputTest::AClickSelectsTheWholeFieldAndDigitsFillIt_data() {
    QTest::addColumn<QString>("picker");
    QTest::addColumn<int>("position"); // in dd.MM.yyyy
    QTest::addColumn<QString>("digits");
    QTest::addColumn<QString>("value");

    // DateTimePicker3 shows 15.03.1990 at 15:08:28.
    QTest::newRow("day clicked at its start") << "DateTimePicker3" << 0 << "25"
                                              << "1990-03-25 15:08:28";
    QTest::newRow("day clicked in its middle") << "DateTimePicker3" << 1 << "25"
                                               << "1990-03-25 15:08:28";
    QTest::newRow("day clicked at its end") << "DateTimePicker3" << 2 << "25"
                                            << "1990-03-25 15:08:28";
    QTest::newRow("month clicked at its start") << "DateTimePicker3" << 3 << "11"
                                                << "1990-11-15 15:08:28";
    // One digit must be enough: 7 over 03 gives July without a leading zero or a second key.
    QTest::newRow("month clicked at its end, one digit") << "DateTimePicker3" << 5 << "7"
                                                         << "1990-07-15 15:08:28";
    QTest::newRow("year clicked in its middle") << "DateTimePicker3" << 8 << "1977"
                                                << "1977-03-15 15:08:28";
    QTest::newRow("year clicked at its end") << "DateTimePicker3" << 10 << "2001"
                                             << "2001-03-15 15:08:28";
    // DateTimePicker1 shows 01.03.1990 at 14:41:09.
    QTest::newRow("main row's day, one digit") << "DateTimePicker1" << 1 << "7"
                                               << "1990-03-07 14:41:09";
}

void UserInputTest::AClickSelectsTheWholeFieldAndDigitsFillIt() {
    QFETCH(QString, picker);
    QFETCH(int, position);
    QFETCH(QString, digits);
    QFETCH(QString, value);
    keldora::DatePicker& clicked = *Picker(*form_, picker);
    ClickText(clicked, position);
    // The click has selected the field, so the first digit replaces its old text instead of being
    // inserted into it.
    QTest::keyClicks(&clicked, digits);
    // Checked while the picker still has the focus, so the value has to follow the keys themselves
    // and not some tidying done when the focus leaves.
    QCOMPARE(ValueText(clicked), value);
    // Leaving the picker keeps what was typed.
    Box(*form_, "ComboBox4")->setFocus();
    QCOMPARE(ValueText(clicked), value);
    QVERIFY(case_->TakeFailures().isEmpty());
    // ComboBox2 follows DateTimePicker3. The dates typed there are not in the list, so it turns to
    // Anonimus, while typing in DateTimePicker1 must leave it at Vera.
    QCOMPARE(ShownText(*Box(*form_, "ComboBox2")),
             QString(picker == "DateTimePicker3" ? "Anonimus" : "Vera"));
    // ComboBox4 was only given the focus, which must not change its entry.
    QCOMPARE(ShownText(*Box(*form_, "ComboBox4")), QString("Anna"));
}

void UserInputTest::ArrowsMoveBetweenTheFields() {
    keldora::DatePicker& picker = *Picker(*form_, "DateTimePicker3");
    QLineEdit& edit = Edit(picker);
    ClickText(picker, 1);
    QCOMPARE(edit.selectedText(), QString("15"));
    QTest::keyClick(&picker, Qt::Key_Right);
    QCOMPARE(edit.selectedText(), QString("03"));
    QTest::keyClick(&picker, Qt::Key_Right);
    QCOMPARE(edit.selectedText(), QString("1990"));
    QTest::keyClick(&picker, Qt::Key_Right); // the last field stays selected
    QCOMPARE(edit.selectedText(), QString("1990"));
    QTest::keyClick(&picker, Qt::Key_Left);
    QCOMPARE(edit.selectedText(), QString("03"));
    QTest::keyClick(&picker, Qt::Key_Left);
    // The first Left goes from the month to the day; this second one has nowhere further to go and
    // must leave the day selected.
    QTest::keyClick(&picker, Qt::Key_Left);
    QCOMPARE(edit.selectedText(), QString("15"));
    // Six moves between the fields must not have stepped any of them, nor have changed the name
    // that goes with the date.
    QCOMPARE(ValueText(picker), QString("1990-03-15 15:08:28"));
    QCOMPARE(ShownText(*Box(*form_, "ComboBox2")), QString("Vera"));
    // Up and Down still step the selected field.
    QTest::keyClick(&picker, Qt::Key_Right);
    // The selection has just moved from day to month, so Up turns 03 into 04. The list has no
    // 15.04.1990, hence Anonimus.
    QTest::keyClick(&picker, Qt::Key_Up);
    QCOMPARE(ValueText(picker), QString("1990-04-15 15:08:28"));
    QCOMPARE(ShownText(*Box(*form_, "ComboBox2")), QString("Anonimus"));
}

void UserInputTest::AShortYearMeansTheYearItReadsAsInTheLists_data() {
    QTest::addColumn<int>("year");      // the one meant
    QTest::addColumn<QString>("leave"); // how the field is left
    // Two-digit years fall within 50 years before and 49 after the current one.
    const int now = QDate::currentDate().year();
    // The years are reckoned from today so that the rows stay inside the hundred-year window. If
    // the current year were 2024, the window would run from 1974 to 2073: this row would type 94
    // for 1994, and the next one 33 for 2033.
    QTest::newRow("decades ago, focus leaves") << now - 30 << "focus";
    QTest::newRow("next decade, focus leaves") << now + 9 << "focus";
    QTest::newRow("decades ago, Left") << now - 45 << "left";
    QTest::newRow("decades ago, Enter") << now - 45 << "enter";
}

void UserInputTest::AShortYearMeansTheYearItReadsAsInTheLists() {
    QFETCH(int, year);
    QFETCH(QString, leave);
    keldora::DatePicker& picker = *Picker(*form_, "DateTimePicker3");
    ClickText(picker, 9);
    // Just the last two digits are typed, so the century has to come from the picker.
    QTest::keyClicks(&picker, QString::number(year % 100));
    if (leave == "focus")
        Box(*form_, "ComboBox4")->setFocus();
    else
        QTest::keyClick(&picker, leave == "left" ? Qt::Key_Left : Qt::Key_Enter);
    QCOMPARE(ValueText(picker), QString("%1-03-15 15:08:28").arg(year));
    // The text must be written out with four digits as well; a value put right behind a field
    // still showing two digits would mislead the user.
    QCOMPARE(Edit(picker).text(), QString("15.03.%1").arg(year));
    QCOMPARE(ShownText(*Box(*form_, "ComboBox2")), QString("Anonimus"));
    // Left has to do both jobs at once: complete the year and move on to the month.
    if (leave == "left")
        QCOMPARE(Edit(picker).selectedText(), QString("03"));
    QVERIFY(case_->TakeFailures().isEmpty());
}

void UserInputTest::KeysOpenTheCalendarAndChangeNothing_data() {
    QTest::addColumn<QString>("picker");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("opens");
    QTest::newRow("F4") << "DateTimePicker3" << int(Qt::Key_F4) << int(Qt::NoModifier) << true;
    QTest::newRow("Alt+Down") << "DateTimePicker3" << int(Qt::Key_Down) << int(Qt::AltModifier)
                              << true;
    QTest::newRow("Alt+Down in the main row")
        << "DateTimePicker1" << int(Qt::Key_Down) << int(Qt::AltModifier) << true;
    // The calendar staying shut is half of this row. The other half is the value: taken as a plain
    // Up, the key would raise the field.
    QTest::newRow("Alt+Up neither opens nor steps")
        << "DateTimePicker3" << int(Qt::Key_Up) << int(Qt::AltModifier) << false;
}

void UserInputTest::KeysOpenTheCalendarAndChangeNothing() {
    QFETCH(QString, picker);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, opens);
    keldora::DatePicker& pressed = *Picker(*form_, picker);
    const QString before = ValueText(pressed);
    pressed.setFocus();
    for (const QDateTimeEdit::Section field :
         {QDateTimeEdit::DaySection, QDateTimeEdit::MonthSection, QDateTimeEdit::YearSection}) {
        // Each field is tried in turn, because a key wrongly taken as a step would change
        // whichever field is current.
        pressed.setCurrentSection(field);
        QTest::keyClick(&pressed, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCalendarWidget& calendar = *pressed.calendarWidget();
        if (opens) {
            // The calendar sits in a popup window of its own, which may take a moment to appear,
            // so the test waits for that window before sending it keys.
            QVERIFY(QTest::qWaitForWindowExposed(calendar.window()));
            QCOMPARE(calendar.selectedDate(), pressed.date());
            // Escape closes the popup without choosing a day. The wait after it lets the next
            // field start with the calendar shut, so that its opening is again the key's doing.
            QTest::keyClick(calendar.window(), Qt::Key_Escape);
            QTRY_VERIFY(!calendar.isVisible());
        } else {
            QVERIFY(!calendar.isVisible());
        }
        QCOMPARE(ValueText(pressed), before);
    }
    QCOMPARE(ShownText(*Box(*form_, "ComboBox2")), QString("Vera"));
    QCOMPARE(ShownText(*Box(*form_, "ComboBox4")), QString("Anna"));
    QVERIFY(case_->TakeFailures().isEmpty());
}

// Return is the main key and Enter the one on the keypad. Qt reports them as different keys, so
// each has its own row.
void UserInputTest::EnterAndSpacePressAFocusedButton_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    for (const char* button : {"Button2", "Button3"}) {
        QTest::addRow("%s, Return", button) << button << int(Qt::Key_Return);
        QTest::addRow("%s, Enter", button) << button << int(Qt::Key_Enter);
        QTest::addRow("%s, Space", button) << button << int(Qt::Key_Space);
    }
}

void UserInputTest::EnterAndSpacePressAFocusedButton() {
    QFETCH(QString, button);
    QFETCH(int, key);
    auto* pressed = Button(*form_, button);
    pressed->setFocus();
    QTest::keyClick(pressed, Qt::Key(key));
    QVERIFY(case_->TakeFailures().isEmpty());
    if (button == "Button2") {
        QCOMPARE(
            (QStringList{ValueBox(*form_, "Label1")->text(), ValueBox(*form_, "Label2")->text(),
                         ValueBox(*form_, "Label3")->text()}),
            (QStringList{"2", "16", "28"}));
        // The file still holds the four names init wrote, each ended by CR LF, so this button adds
        // nobody.
        QCOMPARE(case_->ReadBytes("name.txt"), std::string("Anna\r\nBoris\r\nVera\r\nGleb\r\n"));
    } else {
        // One press adds one person.
        QCOMPARE(case_->ReadBytes("name.txt"),
                 std::string("Anna\r\nBoris\r\nVera\r\nGleb\r\nAnna\r\n"));
        // Label1 still reads as its own name, which shows that the press did not also do the work
        // of Button2.
        QCOMPARE(ValueBox(*form_, "Label1")->text(), QString("Label1"));
    }
}

void UserInputTest::SteppingFromAnUnmatchedTextChoosesTheFirstEntry_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("openList");
    const QStringList many{"Anna", "Boris", "Vera", "Gleb"};
    const QStringList one{"Anna"};
    QTest::newRow("many entries, Down") << many << int(Qt::Key_Down) << false;
    QTest::newRow("many entries, Up") << many << int(Qt::Key_Up) << false;
    QTest::newRow("many entries, Down in the open list") << many << int(Qt::Key_Down) << true;
    QTest::newRow("one entry, Down") << one << int(Qt::Key_Down) << false;
    QTest::newRow("one entry, Up") << one << int(Qt::Key_Up) << false;
    QTest::newRow("one entry, Down in the open list") << one << int(Qt::Key_Down) << true;
}

void UserInputTest::SteppingFromAnUnmatchedTextChoosesTheFirstEntry() {
    QFETCH(QStringList, names);
    QFETCH(int, key);
    QFETCH(bool, openList);
    std::vector<std::string> listed;
    for (const QString& name : names)
        listed.push_back(name.toStdString());
    // Replaces the window that init opened, since the rows need name lists of different lengths.
    // The four dates stay even when there is one name.
    OpenWith(listed, Dates);
    keldora::NameBox& box = *Box(*form_, "ComboBox1");
    TypeOver(box, "Xe"); // after Boris in the box's list, or after its empty text
    // Reports made while opening and typing are thrown away, so the check further down judges the
    // step alone.
    case_->TakeFailures();
    // The unmatched text has left the picker at Boris's date. The change to Anna's 01.03.1990
    // below must therefore come from the step.
    QCOMPARE(ValueText(*Picker(*form_, "DateTimePicker2")), QString("1990-03-13 14:47:29"));
    if (openList) {
        // While the list is open the key goes to the list's view, otherwise to the box itself.
        QAbstractItemView& list = OpenList(box);
        QTest::keyClick(&list, Qt::Key(key));
    } else {
        QTest::keyClick(&box, Qt::Key(key));
    }
    // Both keys must land on the first entry. Counting on from Boris, Down would have given Vera
    // instead.
    QCOMPARE(ShownText(box), QString("Anna"));
    QCOMPARE(ValueText(*Picker(*form_, "DateTimePicker2")), QString("1990-03-01 14:47:29"));
    QVERIFY(case_->TakeFailures().isEmpty());
    // From a chosen entry the keys step on as before.
    if (!openList && names.size() > 1) {
        // Now that Anna is a real entry, Down counts from her row and reaches Boris. With a single
        // name there would be no next entry to reach.
        QTest::keyClick(&box, Qt::Key_Down);
        QCOMPARE(ShownText(box), QString("Boris"));
    }
}

// This supplies main. Because the Q_OBJECT class stands in a source file, moc's code for it has to
// be included after it, as the next line does.
KELDORA_WINDOW_TEST_MAIN(UserInputTest)
#include "UserInputTest.moc"
