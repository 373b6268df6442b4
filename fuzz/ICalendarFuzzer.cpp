// Fuzzes the iCalendar reader: any bytes give birthdays that can be listed and reasons for the
// events left out, and the calendar written for those birthdays reads back as the same people.
#include "BirthdayFileFuzz.h"
#include "ICalendarFile.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace keldora;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const BirthdayRecords records = ReadICalendar(text);
    fuzz::CheckRecords(records, text);
    const std::string written = WriteICalendar(fuzz::People(records), "20260101T000000Z");
    fuzz::CheckReadBack(records, ReadICalendar(written));
    return 0;
}
