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
// The same in parts, for a long list written as it is read: the head, each person's event
// (position being the person's place among people; none for a person without a date), the tail.
inline constexpr std::string_view ICalendarHead =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//keldora//keldora-cli//"
    "EN\r\nCALSCALE:GREGORIAN\r\n";
inline constexpr std::string_view ICalendarTail = "END:VCALENDAR\r\n";
void AppendICalendarEvent(std::string& out, const ExportedPerson& person, std::size_t position,
                          std::string_view stamp);

} // namespace keldora
