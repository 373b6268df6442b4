// iCalendar files (.ics): yearly all-day events read as birthdays, and a list written as one
// yearly birthday event per person.
#pragma once

#include "Birthdays.h"

#include <string>
#include <string_view>
#include <vector>

namespace keldora {

// Each VEVENT whose DTSTART is a date (VALUE=DATE, or eight digits) and whose RRULE repeats it
// yearly is a birthday: SUMMARY the name, DTSTART the birth date. Other events are skipped with
// their reason (not all-day, not yearly, no summary). Names come out in UTF-8.
BirthdayRecords ReadICalendar(std::string_view text);

// One VCALENDAR with a yearly all-day VEVENT per person that has a date (the others are left
// out), each with a UID from its position and date, and DTSTAMP the given UTC time as
// YYYYMMDDTHHMMSSZ. Names must be UTF-8.
std::string WriteICalendar(const std::vector<ExportedPerson>& people, std::string_view stamp);

} // namespace keldora
