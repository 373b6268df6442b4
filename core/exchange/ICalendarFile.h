// iCalendar files (.ics): yearly all-day events read as birthdays, and a list written as one
// yearly birthday event per person.
#pragma once

#include "Birthdays.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keldora {

// Each VEVENT whose DTSTART is a date (VALUE=DATE, or eight digits) and whose RRULE repeats it
// yearly is a birthday: SUMMARY the name, DTSTART the birth date. The events of a groupware
// server's birthday calendar are read by the server's own properties (BirthdayCalendars.h): the
// contact's name, the real birth year; their anniversaries, deaths and birthdays without a year
// are skipped. Other events are skipped with their reason (cancelled, not all-day, not yearly, no
// summary). Names come out in UTF-8.
BirthdayRecords ReadICalendar(std::string_view text);

// The UID of a person's birthday event: made of the birth date and the name alone, so it is the
// same in every list that holds the person and stays when others are added or removed, and two
// different people never share one. The second and later events of a person listed more than
// once (occurrence 2, 3, ...) get their own. "19900301-Anna%20Berg@keldora",
// "19900301-Anna+2@keldora".
std::string PersonUid(std::string_view name, std::chrono::year_month_day date,
                      std::size_t occurrence = 1);

// One VCALENDAR with a yearly all-day VEVENT per person that has a date (the others are left
// out), each with the person's UID, and DTSTAMP the given UTC time as YYYYMMDDTHHMMSSZ. Names
// must be UTF-8.
std::string WriteICalendar(const std::vector<ExportedPerson>& people, std::string_view stamp);
// The same in parts, for a long list written as it is read: the head, each person's event
// (occurrence as PersonUid takes it; none for a person without a date), the tail.
inline constexpr std::string_view ICalendarHead =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//keldora//keldora-cli//"
    "EN\r\nCALSCALE:GREGORIAN\r\n";
inline constexpr std::string_view ICalendarTail = "END:VCALENDAR\r\n";
void AppendICalendarEvent(std::string& out, std::string_view name,
                          const std::optional<std::chrono::year_month_day>& date,
                          std::size_t occurrence, std::string_view stamp);
// The same for a name that may not be UTF-8, told while its UID is written, which reads each of
// its bytes anyway: nothing is appended, and false returned, when it is not.
bool AppendICalendarEventIfUtf8(std::string& out, std::string_view name,
                                std::chrono::year_month_day date, std::size_t occurrence,
                                std::string_view stamp);

} // namespace keldora
