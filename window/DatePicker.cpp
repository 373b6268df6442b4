#include "DatePicker.h"

#include "DateText.h"
#include "DisplayFormat.h"
#include "Errors.h"
#include "ShortDateFormat.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>
#include <utility>

namespace keldora {

using namespace std::chrono;

namespace {

year_month_day ToCalendarDate(const QDate& date) {
    return year{date.year()} / month{static_cast<unsigned>(date.month())} /
           day{static_cast<unsigned>(date.day())};
}

QDate ToQDate(const year_month_day& date) {
    return QDate(static_cast<int>(date.year()),
                 static_cast<int>(static_cast<unsigned>(date.month())),
                 static_cast<int>(static_cast<unsigned>(date.day())));
}

// Whether a Qt display format shows the year with two digits, quoted text aside.
bool ShowsShortYear(const QString& format) {
    QString fields;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (!quoted)
            fields += c;
    }
    return fields.contains(QLatin1String("yy")) && !fields.contains(QLatin1String("yyyy"));
}

DatePicker::YearSource currentYearSource = &LocalCurrentYear;

} // namespace

void DatePicker::SetCurrentYearSource(YearSource source) {
    currentYearSource = source != nullptr ? source : &LocalCurrentYear;
}

// The range of the month calendar that the pickers stand in for: from the first day of the
// Gregorian calendar in Britain to the last day of the year 9999.
const QDate DatePicker::FirstDay{1752, 9, 14};
const QDate DatePicker::LastDay{9999, 12, 31};

DatePicker::DatePicker(QWidget* parent) : QDateTimeEdit(parent) {
    // UTC knows no daylight-saving gaps, so every day of the range can be shown. The time of day
    // is the picker's own (timeOfDay_); the editor shows and edits the date only.
    setTimeSpec(Qt::UTC);
    setCalendarPopup(true);
    // Stepping a day, month or year in place wraps around within its field, as in a month
    // calendar control.
    setWrapping(true);
    setDisplayFormat(QtDisplayFormat(CurrentShortDateFormat()));
    shortYearField_ = ShowsShortYear(displayFormat());
    setDateRange(FirstDay, LastDay);
    // Program changes run under a signal blocker, so this reports the user's changes only.
    connect(this, &QDateTimeEdit::dateChanged, this, &DatePicker::Changed);
    lineEdit()->installEventFilter(this);
}

DateValue DatePicker::Value() const {
    return EncodeDateValue(ToCalendarDate(date()), timeOfDay_);
}

void DatePicker::SetDate(DateValue value) {
    if (!IsDateValueInRange(value))
        throw EDateTimeError();
    // Qt would clamp a date outside the range without a word; the picker refuses it instead.
    const QDate day = ToQDate(DecodeDateValue(value).date);
    if (day < FirstDay || day > LastDay)
        throw EDateTimeError();
    ShowDate(day);
}

QDateTime DatePicker::storedValue() const {
    return QDateTime(date(), QTime::fromMSecsSinceStartOfDay(static_cast<int>(timeOfDay_.count())),
                     Qt::UTC);
}

void DatePicker::setStoredValue(const QDateTime& value) {
    timeOfDay_ = milliseconds{value.time().msecsSinceStartOfDay()};
    ShowDate(value.date());
}

bool DatePicker::focusNextPrevChild(bool next) {
    return QWidget::focusNextPrevChild(next);
}

void DatePicker::OpenCalendar() {
    if (!isEnabled() || isReadOnly())
        return;
    CompleteShortYear();
    // Qt opens its calendar only from a press on the drop-down button: make that press.
    QStyleOptionComboBox option;
    option.initFrom(this);
    option.editable = true;
    option.subControls = QStyle::SC_All;
    const QPoint button =
        style()
            ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this)
            .center();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(button), QPointF(mapToGlobal(button)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QDateTimeEdit::mousePressEvent(&press);
}

void DatePicker::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if ((key == Qt::Key_F4 && modifiers == Qt::NoModifier) ||
        (key == Qt::Key_Down && modifiers == Qt::AltModifier)) {
        event->accept();
        OpenCalendar();
        return;
    }
    if (key == Qt::Key_Up && modifiers == Qt::AltModifier) {
        event->accept(); // closes an open calendar only; a closed one stays so, the date as it is
        return;
    }
    if ((key == Qt::Key_Left || key == Qt::Key_Right) && modifiers == Qt::NoModifier) {
        event->accept();
        CompleteShortYear();
        SelectField(currentSectionIndex() + (key == Qt::Key_Right ? 1 : -1));
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        CompleteShortYear();
    const bool yearDigit = currentSection() == YearSection && event->text().size() == 1 &&
                           event->text().front().isDigit();
    QDateTimeEdit::keyPressEvent(event);
    if (yearDigit) {
        yearTyped_ = true;
        // A full two-digit field is done: its year is taken at once, as Qt takes its own.
        if (shortYearField_ && sectionText(YearSection).size() == 2)
            CompleteShortYear();
    }
}

void DatePicker::focusOutEvent(QFocusEvent* event) {
    CompleteShortYear();
    QDateTimeEdit::focusOutEvent(event);
}

void DatePicker::CompleteShortYear() {
    if (!(displayedSections() & YearSection) || !std::exchange(yearTyped_, false))
        return;
    QString shown = lineEdit()->displayText();
    int position = lineEdit()->cursorPosition();
    if (!shortYearField_ && validate(shown, position) == QValidator::Acceptable)
        return; // three or four digits: a year of its own
    const QString typed = sectionText(YearSection);
    bool number = false;
    const int digits = typed.toInt(&number);
    if (typed.isEmpty() || typed.size() > 2 || !number || digits < 0)
        return;
    const QDate before = date();
    const QDate month(InCenturyWindow(digits, currentYearSource()), before.month(), 1);
    if (month.year() == before.year())
        return;
    // A user's change: it raises the change event. The day is kept where the new year has it.
    QDateTimeEdit::setDate(month.addDays(std::min(before.day(), month.daysInMonth()) - 1));
}

bool DatePicker::eventFilter(QObject* watched, QEvent* event) {
    if (watched != lineEdit())
        return QDateTimeEdit::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        CompleteShortYear();
        QLineEdit& edit = *lineEdit();
        edit.setCursorPosition(edit.cursorPositionAt(mouse->position().toPoint()));
        SelectField(currentSectionIndex());
        return true;
    }
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        // No selection by dragging: a field is selected whole or not at all.
        if (static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton ||
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            return true;
        break;
    default:
        break;
    }
    return QDateTimeEdit::eventFilter(watched, event);
}

void DatePicker::SelectField(int index) {
    const int field = std::clamp(index, 0, sectionCount() - 1);
    setCurrentSectionIndex(field);
    setSelectedSection(sectionAt(field));
}

void DatePicker::ShowDate(const QDate& day) {
    const QSignalBlocker programChange(this);
    QDateTimeEdit::setDate(day);
}

} // namespace keldora
