#include "DatePicker.h"

#include "DisplayFormat.h"
#include "Errors.h"
#include "ShortDateFormat.h"

#include <QSignalBlocker>

namespace keldora {

using namespace std::chrono;

namespace {

year_month_day ToCalendarDate(const QDate& date) {
    return year{date.year()} / static_cast<unsigned>(date.month()) /
           static_cast<unsigned>(date.day());
}

QDate ToQDate(const year_month_day& date) {
    return QDate(static_cast<int>(date.year()),
                 static_cast<int>(static_cast<unsigned>(date.month())),
                 static_cast<int>(static_cast<unsigned>(date.day())));
}

} // namespace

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
    setDateRange(FirstDay, LastDay);
    // Program changes run under a signal blocker, so this reports the user's changes only.
    connect(this, &QDateTimeEdit::dateChanged, this, &DatePicker::Changed);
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

void DatePicker::ShowDate(const QDate& day) {
    const QSignalBlocker programChange(this);
    QDateTimeEdit::setDate(day);
}

} // namespace keldora
