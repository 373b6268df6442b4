// Fuzzes the iCalendar reader: any bytes give birthdays that can be listed and reasons for the
// events left out, and the calendar written for those birthdays reads back as the same people.
#include "BirthdayFileFuzz.h"
#include "ICalendarFile.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace keldora;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto read = [](std::string_view bytes) { return ReadICalendar(bytes); };
    BirthdayRecords records;
    if (!fuzz::ReadBounded(read, text, false, records))
        return 0;
    fuzz::CheckRecords(records, text);
    const std::string written = WriteICalendar(fuzz::People(records), "20260101T000000Z");
    BirthdayRecords again;
    if (fuzz::ReadBounded(read, written, false, again))
        fuzz::CheckReadBack(records, again);
    return 0;
}
