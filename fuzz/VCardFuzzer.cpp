// Fuzzes the vCard reader: any bytes give birthdays that can be listed and reasons for the cards
// left out, and the cards written for those birthdays read back as the same people.
#include "BirthdayFileFuzz.h"
#include "VCardFile.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace keldora;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto read = [](std::string_view bytes) { return ReadVCards(bytes); };
    BirthdayRecords records;
    if (!fuzz::ReadBounded(read, text, false, records))
        return 0;
    fuzz::CheckRecords(records, text);
    // A name near the bound may pass it once escaped: the written cards may then be refused too.
    const std::string written = WriteVCards(fuzz::People(records));
    BirthdayRecords again;
    if (fuzz::ReadBounded(read, written, false, again))
        fuzz::CheckReadBack(records, again);
    return 0;
}
