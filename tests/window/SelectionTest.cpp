// Choosing a person by name, and changing a comparison row's date by hand: the user's actions on
// the name boxes and the date pickers, and what each one changes.
#include "WindowTestSupport.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>

using namespace keldora::test;

namespace {

// A name and its date share an index in the two lists. The window opens with the first four people
// on its rows, Anna on the main row and Boris, Vera and Gleb on the comparison rows, so Olga at
// index 4 is shown nowhere and choosing her visibly changes any row.
const std::vector<std::string> Names{"Anna", "Boris", "Vera", "Gleb", "Olga"};
const std::vector<std::string> Dates{"01.03.1990", "13.03.1990", "15.03.1990", "18.03.1990",
                                     "20.11.1985"};
// A text that equals no name has no date, so its lookup ends with the empty text being refused as
// a date. The tests count this failure to tell how many lookups an edit started.
const Failure EmptyTextFailure{"Window_selection", "'' is not a valid date."};

// Opens the picker's month calendar with a click on its drop-down button.
QCalendarWidget& OpenCalendar(keldora::DatePicker& picker) {
    // The drop-down button is drawn by the style and is no widget of its own, so its place has to
    // be asked from the style as a part of a combo box.
    QStyleOptionComboBox option;
    option.initFrom(&picker);
    option.subControls = QStyle::SC_All;
    const QRect button = picker.style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                        QStyle::SC_ComboBoxArrow, &picker);
    QTest::mouseClick(&picker, Qt::LeftButton, {}, button.center());
    QCalendarWidget& calendar = *picker.calendarWidget();
    // A QVERIFY here would return without a value, which a function returning a reference cannot
    // do, so a calendar that stays closed is reported as a warning and the caller's own checks
    // fail later.
    if (!QTest::qWaitForWindowExposed(calendar.window()))
        qWarning("the calendar did not open");
    return calendar;
}

// The day grid is an inner child of the calendar and is found by the object name Qt gives it. Keys
// must go to this child, as it handles the movement between days.
QWidget& CalendarDays(QCalendarWidget& calendar) {
    return *calendar.findChild<QWidget*>(QStringLiteral("qt_calendar_calendarview"));
}

} // namespace

// Qt Test runs init and cleanup around each test function and each data row, so no test sees
// another's edits. A test that needs other lists calls OpenWith again and must look up its boxes
// and pickers after that call. TakeFailures hands over the failures gathered so far and clears
// them, so a bare call discards the ones a step was expected to cause.
class SelectionTest : public WindowTest {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void TypingLetterByLetterFindsTheNameOnlyWhenWhole();
    void EveryKindOfEditIsOneChange();
    void OtherLetterCaseIsAcceptedAndKept();
    void LeavingTheBoxIsNoChange();
    void ChoosingTheLaterOfTwoEqualNamesGivesTheFirstOnesDate();
    void ArrowKeysStepThroughTheList();
    void ArrowKeysStepThroughTheOpenList();
    void TheOpenListShowsEightRowsEachAsHighAsAnEntry();
    void ALongListPagesAndClicksByRowsItComputes();
    void SteppingOntoAFailingEntryClosesTheList();
    void FailedLookupsKeepThePicker_data();
    void FailedLookupsKeepThePicker();
    void ChoosingANameChangesOnlyItsRowsPicker();
    void ChangingADateInPlaceMarksTheRowAnonymous();
    void ChangingADateThroughTheCalendarKeepsTheTimeOfDay();
    void TheMainRowsDateHasNoMark();
    void UndecodableNamesAreLookedUpByTheirBytes();
};

void SelectionTest::init() {
    OpenWith(Names, Dates);
    // With a start-up free of failures, whatever a test takes later comes from its own actions.
    QVERIFY(case_->TakeFailures().isEmpty());
}

void SelectionTest::cleanup() {
    CloseWindow();
}

void SelectionTest::TypingLetterByLetterFindsTheNameOnlyWhenWhole() {
    QCOMPARE(ValueText(*Picker(*form_, "DateTimePicker3")), QString("1990-03-15 15:08:28"));
    TypeOver(*Box(*form_, "ComboBox2"), "Olg");
    // Three keystrokes give three lookups, of "O", "Ol" and "Olg". The first letter replaces the
    // old text in one change, with no extra lookup of an empty text in between, and a beginning of
    // a name does not count as the name.
    QCOMPARE(case_->TakeFailures(), QList<Failure>(3, EmptyTextFailure));
    QCOMPARE(ValueText(*Picker(*form_, "DateTimePicker3")), QString("1990-03-15 15:08:28"));
    // The fourth letter completes "Olga", index 4, so the picker takes 20.11.1985 but keeps its
    // own time of day, 15:08:28.
    QTest::keyClick(Box(*form_, "ComboBox2"), Qt::Key_A);
    QVERIFY(case_->TakeFailures().isEmpty());
    QCOMPARE(ValueText(*Picker(*form_, "DateTimePicker3")), QString("1985-11-20 15:08:28"));
    QCOMPARE(ShownText(*Box(*form_, "ComboBox2")), QString("Olga"));
}

// Typing, cutting, pasting, undoing and deleting must each start exactly one lookup. The test
// counts failures after every edit: one where the new text is no name, none where it is.
void SelectionTest::EveryKindOfEditIsOneChange() {
    keldora::NameBox& box = *Box(*form_, "ComboBox1");
    QLineEdit& edit = *box.lineEdit();
    TypeOver(box, "Vera");
    case_->TakeFailures();
    QCOMPARE(Picker(*form_, "DateTimePicker2")->date(), QDate(1990, 3, 15));

    // The cut also puts "ra" on the clipboard for the paste further down, so these steps depend on
    // their order.
    edit.setSelection(2, 2); // "ra"
    QTest::keyClick(&box, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(edit.text(), QString("Ve"));
    QCOMPARE(case_->TakeFailures().size(), 1);

    // "A", "An" and "Ann" fail on the way to "Anna", and those failures are dropped before the
    // next edit is counted.
    TypeOver(box, "Anna");
    case_->TakeFailures();
    QCOMPARE(Picker(*form_, "DateTimePicker2")->date(), QDate(1990, 3, 1));
    // Pasting over a selection removes the old text and inserts the new one, yet it must count as
    // one change. Two failures here would mean that the empty text in between was looked up as
    // well.
    edit.selectAll();
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier); // pastes "ra"
    QCOMPARE(edit.text(), QString("ra"));
    QCOMPARE(case_->TakeFailures().size(), 1);

    // Undo brings back "Anna" in one step. That is a listed name again, so its lookup succeeds and
    // reports nothing.
    QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(edit.text(), QString("Anna"));
    QVERIFY(case_->TakeFailures().isEmpty());

    // The cursor goes to the end with nothing selected, so that Backspace takes one letter and not
    // a whole selection.
    edit.end(false);
    QTest::keyClick(&box, Qt::Key_Backspace);
    QCOMPARE(edit.text(), QString("Ann"));
    QCOMPARE(case_->TakeFailures().size(), 1);
    // The lookup of "Ann" failed, so the picker still holds Anna's date.
    QCOMPARE(Picker(*form_, "DateTimePicker2")->date(), QDate(1990, 3, 1));

    // Deleting the last character leaves the empty text, which no entry equals.
    TypeOver(box, "A");
    // "A" has already failed once when it was typed, and that failure must not be mixed with the
    // one for the empty text.
    case_->TakeFailures();
    QTest::keyClick(&box, Qt::Key_Backspace);
    QCOMPARE(edit.text(), QString());
    QCOMPARE(case_->TakeFailures(), QList<Failure>{EmptyTextFailure});
}

// Names are compared without regard to letter case, so "oLGA" finds Olga's date, but the box keeps
// the letters as typed and does not swap in the list's spelling.
void SelectionTest::OtherLetterCaseIsAcceptedAndKept() {
    TypeOver(*Box(*form_, "ComboBox3"), "oLGA");
    case_->TakeFailures();
    QCOMPARE(Picker(*form_, "DateTimePicker4")->date(), QDate(1985, 11, 20));
    QCOMPARE(ShownText(*Box(*form_, "ComboBox3")), QString("oLGA"));
    // Leaving the box neither changes its text nor looks it up again.
    QTest::keyClick(Box(*form_, "ComboBox3"), Qt::Key_Tab);
    // Without this check the two below would also pass if Tab had not left the box at all.
    QVERIFY(!Box(*form_, "ComboBox3")->hasFocus());
    QCOMPARE(ShownText(*Box(*form_, "ComboBox3")), QString("oLGA"));
    QVERIFY(case_->TakeFailures().isEmpty());
}

void SelectionTest::LeavingTheBoxIsNoChange() {
    // Return or leaving the box after typing a listed name exactly is no choice from the list:
    // the failure of that name's date is reported once, for the typing.
    OpenWith(Names, {"01.03.1990", "13.03.1990", "1990-03-15", "18.03.1990"});
    // Vera stands on the third row, so start-up has already failed on her date, and that failure
    // is dropped here.
    case_->TakeFailures();
    TypeOver(*Box(*form_, "ComboBox1"), "Vera");
    // "V", "Ve" and "Ver" fail as unknown names, and "Vera" is found but her date text
    // "1990-03-15" is refused, which makes four. A repeated lookup on Return or Tab would add a
    // fifth.
    QCOMPARE(case_->TakeFailures().size(), 4);
    QTest::keyClick(Box(*form_, "ComboBox1"), Qt::Key_Return);
    QTest::keyClick(Box(*form_, "ComboBox1"), Qt::Key_Tab);
    QVERIFY(!Box(*form_, "ComboBox1")->hasFocus());
    QVERIFY(case_->TakeFailures().isEmpty());
    QCOMPARE(ShownText(*Box(*form_, "ComboBox1")), QString("Vera"));
}

// A lookup goes by the text and takes the first entry that equals it when letter case is ignored.
// Choosing "ANNA" at index 4 therefore gives the date at index 0, 01.03.1990, and not 20.11.1985,
// while the box shows the spelling that was chosen.
void SelectionTest::ChoosingTheLaterOfTwoEqualNamesGivesTheFirstOnesDate() {
    OpenWith({"Anna", "Boris", "Vera", "Gleb", "ANNA"}, Dates);
    QAbstractItemView& list = OpenList(*Box(*form_, "ComboBox3"));
    ClickEntry(list, 4);
    QVERIFY(!list.isVisible());
    QCOMPARE(ShownText(*Box(*form_, "ComboBox3")), QString("ANNA"));
    QCOMPARE(ValueText(*Picker(*form_, "DateTimePicker4")), QString("1990-03-01 15:08:32"));
    QVERIFY(case_->TakeFailures().isEmpty());
}

// With the list closed, each arrow key is a complete choice: from Boris down to Vera, then up
// twice to Anna. A step puts in a whole name at once, so unlike typing it causes no failures on
// the way.
void SelectionTest::ArrowKeysStepThroughTheList() {
    keldora::NameBox& box = *Box(*form_, "ComboBox1"); // shows Boris, the second entry
    box.setFocus();
    QTest::keyClick(&box, Qt::Key_Down);
    QCOMPARE(ShownText(box), QString("Vera"));
    QCOMPARE(Picker(*form_, "DateTimePicker2")->date(), QDate(1990, 3, 15));
    QTest::keyClick(&box, Qt::Key_Up);
    QTest::keyClick(&box, Qt::Key_Up);
    QCOMPARE(ShownText(box), QString("Anna"));
    QCOMPARE(ValueText(*Picker(*form_, "DateTimePicker2")), QString("1990-03-01 14:47:29"));
    QVERIFY(case_->TakeFailures().isEmpty());
}

// Keys go to the list here, not to the box. Each step already changes the box and its picker while
// the list is open, so Return has nothing left to apply and just closes it.
void SelectionTest::ArrowKeysStepThroughTheOpenList() {
    keldora::NameBox& box = *Box(*form_, "ComboBox4"); // shows Anna, the first entry
    QAbstractItemView& list = OpenList(box);
    QTest::keyClick(&list, Qt::Key_Down);
    QCOMPARE(ShownText(box), QString("Boris"));
    QCOMPARE(Picker(*form_, "DateTimePicker1")->date(), QDate(1990, 3, 13));
    QTest::keyClick(&list, Qt::Key_End);
    QCOMPARE(ShownText(box), QString("Olga"));
    QCOMPARE(Picker(*form_, "DateTimePicker1")->date(), QDate(1985, 11, 20));
    QTest::keyClick(&list, Qt::Key_Return);
    QVERIFY(!list.isVisible());
    QCOMPARE(ShownText(box), QString("Olga"));
    QCOMPARE(ValueText(*Picker(*form_, "DateTimePicker1")), QString("1985-11-20 14:41:09"));
    QVERIFY(case_->TakeFailures().isEmpty());
}

// Forty names are far more than fit, so the list has to scroll. They share one valid date, so that
// stepping through them cannot fail.
void SelectionTest::TheOpenListShowsEightRowsEachAsHighAsAnEntry() {
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i)
        names.push_back("Name " + std::to_string(i));
    OpenWith(names, std::vector<std::string>(names.size(), "01.03.1990"));
    QAbstractItemView& list = OpenList(*Box(*form_, "ComboBox2"));
    QStyleOptionViewItem option;
    // The entry's own height is asked from the delegate that draws it, with the list's font, so
    // the expected row height follows the style and font in use and is not a fixed number of
    // pixels.
    option.initFrom(&list);
    option.font = list.font();
    const int entryHeight =
        list.itemDelegate()->sizeHint(option, list.model()->index(0, 0)).height();
    QVERIFY(entryHeight > 0);
    // The first row, the eighth and the last stand for rows at the top, at the edge of the visible
    // part and beyond it.
    for (const int row : {0, 7, 39})
        QCOMPARE(list.visualRect(list.model()->index(row, 0)).height(), entryHeight);
    // The list is sized for eight rows, a ninth partly shown at most.
    const int shown = list.viewport()->height();
    // For entries 20 pixels high, a viewport of 160 to 179 pixels passes: eight whole rows and
    // less than a ninth.
    QVERIFY2(shown >= 8 * entryHeight && shown < 9 * entryHeight,
             qPrintable(QString("%1 pixels for rows of %2").arg(shown).arg(entryHeight)));
    QTest::keyClick(&list, Qt::Key_End);
    QCOMPARE(ShownText(*Box(*form_, "ComboBox2")), QString("Name 39"));
    // The current row must be wholly inside the viewport, so End has to scroll as well as select.
    QVERIFY(list.viewport()->rect().contains(list.visualRect(list.currentIndex())));
    QTest::keyClick(&list, Qt::Key_Home);
    QCOMPARE(ShownText(*Box(*form_, "ComboBox2")), QString("Name 0"));
    QVERIFY(case_->TakeFailures().isEmpty());
}

// Where a row of a long list is, is computed from its number: paging, End and a click must land
// on the rows shown, far from the top as near it.
void SelectionTest::ALongListPagesAndClicksByRowsItComputes() {
    std::vector<std::string> names;
    for (int i = 0; i < 200000; ++i)
        names.push_back("Name " + std::to_string(i));
    OpenWith(names, std::vector<std::string>(names.size(), "01.03.1990"));
    keldora::NameBox& box = *Box(*form_, "ComboBox2");
    QAbstractItemView& list = OpenList(box);
    const int rowHeight = list.visualRect(list.model()->index(0, 0)).height();
    // The division drops a partly shown row: a viewport of 170 pixels with rows of 20 gives 8.
    const int shown = list.viewport()->height() / rowHeight;
    QCOMPARE(list.currentIndex().row(), 2); // the box shows the third name
    QTest::keyClick(&list, Qt::Key_PageDown);
    // A page is the number of whole rows shown. With 8 of them, Page Down goes from row 2 to row
    // 10.
    QCOMPARE(ShownText(box), QString("Name %1").arg(2 + shown));
    QTest::keyClick(&list, Qt::Key_End);
    QCOMPARE(ShownText(box), QString("Name 199999"));
    const QRect last = list.visualRect(list.currentIndex());
    QVERIFY(list.viewport()->rect().contains(last));
    // Row to rectangle and point to row are two separate computations and must agree. Here the
    // last row's rectangle is turned back into a row number at its centre.
    QCOMPARE(list.indexAt(last.center()).row(), 199999);
    QTest::keyClick(&list, Qt::Key_PageUp);
    QCOMPARE(ShownText(box), QString("Name %1").arg(199999 - shown));
    // A click on the top row shown chooses that row and closes the list.
    const int top = list.indexAt(QPoint(1, 1)).row();
    // This makes sure the list is still scrolled near its end, so that the click tests a row far
    // from the top.
    QVERIFY(top > 199000);
    ClickEntry(list, top);
    QVERIFY(!list.isVisible());
    QCOMPARE(ShownText(box), QString("Name %1").arg(top));
    QVERIFY(case_->TakeFailures().isEmpty());
}

void SelectionTest::SteppingOntoAFailingEntryClosesTheList() {
    // The error box needs the keyboard and the mouse that an open list holds.
    OpenWith(Names, {"01.03.1990", "13.03.1990", "15.03.1990", "18.03.1990", "1985-11-20"});
    // The bad date is the fifth, and start-up reads four, one for each row, so it opens without a
    // failure.
    QVERIFY(case_->TakeFailures().isEmpty());
    QAbstractItemView& list = OpenList(*Box(*form_, "ComboBox3")); // at Gleb
    QTest::keyClick(&list, Qt::Key_Down);
    QCOMPARE(case_->TakeFailures(),
             (QList<Failure>{{"Window_selection", "'1985-11-20' is not a valid date."}}));
    QVERIFY(!list.isVisible());
    QCOMPARE(ShownText(*Box(*form_, "ComboBox3")), QString("Olga"));
    // The picker keeps Gleb's date although the box has moved on to Olga, because the name is put
    // in before the lookup fails.
    QCOMPARE(Picker(*form_, "DateTimePicker4")->date(), QDate(1990, 3, 18));
}

// The three rows fail at different stages: Olga has no fifth entry in the date list, Vera's text
// cannot be read as a date, and Gleb's can be read but is refused by the picker.
void SelectionTest::FailedLookupsKeepThePicker_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("failure");
    QTest::newRow("a name beyond the end of the date list") << "Olga"
                                                            << "'' is not a valid date.";
    QTest::newRow("an invalid date text") << "Vera"
                                          << "'1990-03-15' is not a valid date.";
    QTest::newRow("a date before the picker's range") << "Gleb"
                                                      << "Failed to set calendar date or time.";
}

void SelectionTest::FailedLookupsKeepThePicker() {
    QFETCH(QString, name);
    QFETCH(QString, failure);
    OpenWith(Names, {"01.03.1990", "13.03.1990", "1990-03-15", "01.01.1700"});
    // Gleb's date would be refused too, but start-up stops at Vera's, the first bad one, so a
    // single failure is reported.
    QCOMPARE(case_->TakeFailures().size(), 1); // start-up meets the same dates

    const int row = Box(*form_, "ComboBox1")->findText(name);
    QAbstractItemView& list = OpenList(*Box(*form_, "ComboBox1"));
    ClickEntry(list, row);
    QCOMPARE(case_->TakeFailures(), (QList<Failure>{{"Window_selection", failure}}));
    // Start-up had set this picker to Boris's date before it failed, and the failed choice leaves
    // both the date and the time of day as they were.
    QCOMPARE(ValueText(*Picker(*form_, "DateTimePicker2")), QString("1990-03-13 14:47:29"));
    QCOMPARE(ShownText(*Box(*form_, "ComboBox1")), name);
    // The box goes on working once the box is dismissed.
    TypeOver(*Box(*form_, "ComboBox1"), "anna");
    // Typing "anna" fails for "a", "an" and "ann" before the whole name is found.
    case_->TakeFailures();
    QCOMPARE(Picker(*form_, "DateTimePicker2")->date(), QDate(1990, 3, 1));
}

// The other three rows are recorded before the choice and compared after it, so a change that
// spills over to another row's name, date or time of day is noticed.
void SelectionTest::ChoosingANameChangesOnlyItsRowsPicker() {
    const QStringList textsBefore{ShownText(*Box(*form_, "ComboBox4")),
                                  ShownText(*Box(*form_, "ComboBox1")),
                                  ShownText(*Box(*form_, "ComboBox3"))};
    const QStringList valuesBefore{ValueText(*Picker(*form_, "DateTimePicker1")),
                                   ValueText(*Picker(*form_, "DateTimePicker2")),
                                   ValueText(*Picker(*form_, "DateTimePicker4"))};
    ClickEntry(OpenList(*Box(*form_, "ComboBox2")), 0);
    QCOMPARE(ShownText(*Box(*form_, "ComboBox2")), QString("Anna"));
    QCOMPARE(ValueText(*Picker(*form_, "DateTimePicker3")), QString("1990-03-01 15:08:28"));
    QCOMPARE(
        (QStringList{ShownText(*Box(*form_, "ComboBox4")), ShownText(*Box(*form_, "ComboBox1")),
                     ShownText(*Box(*form_, "ComboBox3"))}),
        textsBefore);
    QCOMPARE((QStringList{ValueText(*Picker(*form_, "DateTimePicker1")),
                          ValueText(*Picker(*form_, "DateTimePicker2")),
                          ValueText(*Picker(*form_, "DateTimePicker4"))}),
             valuesBefore);
    // Choosing a name must not write a result either, so this box keeps the text it had.
    QCOMPARE(ValueBox(*form_, "Label21")->text(), QString("Label1"));
    QVERIFY(case_->TakeFailures().isEmpty());
}

void SelectionTest::ChangingADateInPlaceMarksTheRowAnonymous() {
    keldora::DatePicker& picker = *Picker(*form_, "DateTimePicker3");
    picker.setFocus();
    picker.setCurrentSection(QDateTimeEdit::DaySection);
    QTest::keyClick(&picker, Qt::Key_Up);
    QCOMPARE(ValueText(picker), QString("1990-03-16 15:08:28"));
    QCOMPARE(ShownText(*Box(*form_, "ComboBox2")), QString("Anonimus"));
    // Marking the row starts no lookup of "Anonimus", and the other rows keep their names.
    QVERIFY(case_->TakeFailures().isEmpty());
    QCOMPARE(ShownText(*Box(*form_, "ComboBox1")), QString("Boris"));
    QCOMPARE(ShownText(*Box(*form_, "ComboBox3")), QString("Gleb"));

    // The year is selected as a whole, so the typed digits replace it. The row is already marked
    // by then, and a second change must leave the mark in place.
    picker.setSelectedSection(QDateTimeEdit::YearSection);
    QTest::keyClicks(&picker, "2001");
    QCOMPARE(ValueText(picker), QString("2001-03-16 15:08:28"));
    QCOMPARE(ShownText(*Box(*form_, "ComboBox2")), QString("Anonimus"));
    QVERIFY(case_->TakeFailures().isEmpty());

    // A name typed or chosen sets the date from the list again.
    TypeOver(*Box(*form_, "ComboBox2"), "Vera");
    QCOMPARE(ValueText(picker), QString("1990-03-15 15:08:28"));
    QCOMPARE(ShownText(*Box(*form_, "ComboBox2")), QString("Vera"));
}

void SelectionTest::ChangingADateThroughTheCalendarKeepsTheTimeOfDay() {
    keldora::DatePicker& picker = *Picker(*form_, "DateTimePicker4"); // 18.03.1990 15:08:32
    QCalendarWidget& calendar = OpenCalendar(picker);
    QCOMPARE(calendar.selectedDate(), QDate(1990, 3, 18));
    // Each change while the calendar is open counts.
    QTest::keyClick(&CalendarDays(calendar), Qt::Key_Right);
    QCOMPARE(ValueText(picker), QString("1990-03-19 15:08:32"));
    QCOMPARE(ShownText(*Box(*form_, "ComboBox3")), QString("Anonimus"));

    TypeOver(*Box(*form_, "ComboBox3"), "Gleb");
    // Typing the name again puts back Gleb's date and removes the mark, so the click below starts
    // from the same state as the key did.
    case_->TakeFailures();
    QCOMPARE(picker.date(), QDate(1990, 3, 18));
    QCalendarWidget& again = OpenCalendar(picker);
    QWidget& days = CalendarDays(again);
    // As an item view, the grid gives access to its cells, so the day can be found by its text and
    // does not depend on where the week begins.
    auto* table = qobject_cast<QAbstractItemView*>(&days);
    QVERIFY(table);
    // The 25th stands once in the shown weeks of March 1990.
    QModelIndex day25;
    for (int row = 0; row < table->model()->rowCount(); ++row)
        for (int column = 0; column < table->model()->columnCount(); ++column) {
            const QModelIndex cell = table->model()->index(row, column);
            if (cell.data().toString() == QLatin1String("25"))
                day25 = cell;
        }
    QVERIFY(day25.isValid());
    // visualRect is in the viewport's coordinates, so the click has to go to the viewport and not
    // to the table.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(day25).center());
    // Choosing a day with the mouse closes the calendar, possibly after some more events have been
    // handled, hence the wait.
    QTRY_VERIFY(!again.isVisible());
    QCOMPARE(ValueText(picker), QString("1990-03-25 15:08:32"));
    QCOMPARE(ShownText(*Box(*form_, "ComboBox3")), QString("Anonimus"));
    QVERIFY(case_->TakeFailures().isEmpty());
}

// The mark belongs to the comparison rows. Changing the main row's date from March to April leaves
// its name alone, so a date can be set for the name that stands there.
void SelectionTest::TheMainRowsDateHasNoMark() {
    keldora::DatePicker& picker = *Picker(*form_, "DateTimePicker1");
    picker.setFocus();
    picker.setCurrentSection(QDateTimeEdit::MonthSection);
    QTest::keyClick(&picker, Qt::Key_Up);
    QCOMPARE(ValueText(picker), QString("1990-04-01 14:41:09"));
    QCOMPARE(ShownText(*Box(*form_, "ComboBox4")), QString("Anna"));
    QCOMPARE(ShownText(*Box(*form_, "ComboBox1")), QString("Boris"));
}

void SelectionTest::UndecodableNamesAreLookedUpByTheirBytes() {
    // Names written in a Windows code page do not decode as UTF-8; choosing one still finds it.
    const std::string cp1251Anna = "\xC0\xED\xED\xE0";
    // These bytes are not valid UTF-8, so decoding them to show the name loses them. A lookup that
    // encoded the shown text again would find no entry, so the box must give back the entry's
    // original bytes, which the last check compares.
    OpenWith({"Boris", cp1251Anna, "Vera", "Gleb"},
             {"13.03.1990", "01.03.1990", "15.03.1990", "18.03.1990"});
    ClickEntry(OpenList(*Box(*form_, "ComboBox1")), 1);
    QVERIFY(case_->TakeFailures().isEmpty());
    QCOMPARE(Picker(*form_, "DateTimePicker2")->date(), QDate(1990, 3, 1));
    QCOMPARE(Box(*form_, "ComboBox1")->Text(), cp1251Anna);
}

KELDORA_WINDOW_TEST_MAIN(SelectionTest)
#include "SelectionTest.moc"
