// A date picker: a date shown in the short date format, edited in place or through a drop-down
// month calendar, holding a time of day that every change of its date keeps.
#pragma once

#include "DateValue.h"

#include <QDateTimeEdit>

#include <chrono>

namespace keldora {

class DatePicker : public QDateTimeEdit {
    Q_OBJECT
    // The value the stored layout gives: its date and its time of day, read as wall-clock fields.
    Q_PROPERTY(QDateTime storedValue READ storedValue WRITE setStoredValue)

public:
    // The first and last day the picker takes.
    static const QDate FirstDay;
    static const QDate LastDay;

    explicit DatePicker(QWidget* parent = nullptr);

    // The shown date at the picker's time of day.
    DateValue Value() const;

    // Sets the date of value and keeps the picker's time of day, raising no change event. Throws
    // EDateTimeError, the value staying as it was, for a date before FirstDay or after LastDay.
    void SetDate(DateValue value);

    // Opens the drop-down month calendar at the shown date, as a click on its button does.
    void OpenCalendar();

    // Where a typed short year learns today's year: the local clock unless a test stands in
    // another.
    using YearSource = int (*)();
    static void SetCurrentYearSource(YearSource source);

    QDateTime storedValue() const;
    void setStoredValue(const QDateTime& value);

    // Qt's setters would clamp a date out of range without a word, drop the time of day and
    // raise Changed for the program's own change: SetDate is the one way in.
    void setDate(QDate) = delete;
    void setDateTime(const QDateTime&) = delete;

signals:
    // The user changed the shown date, in place or through the calendar.
    void Changed();

protected:
    // Tab leaves the picker, as it leaves every other control, instead of stepping through the
    // day, month and year.
    bool focusNextPrevChild(bool next) override;
    // F4 and Alt+Down open the calendar; Left and Right select the previous and the next field.
    void keyPressEvent(QKeyEvent* event) override;
    // A click selects the whole field under it, so that typed digits replace that field.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void ShowDate(const QDate& date);
    // A year typed with one or two digits means the year that a date text with that short year
    // reads as, whatever the picker showed before: in a four-digit field Qt would drop it and
    // keep the old year, in a two-digit one keep the shown century.
    void CompleteShortYear();
    void SelectField(int index);

    std::chrono::milliseconds timeOfDay_{0};
    bool shortYearField_ = false; // the format shows the year with two digits
    bool yearTyped_ = false;      // digits were typed into the year since it was last completed
};

} // namespace keldora
