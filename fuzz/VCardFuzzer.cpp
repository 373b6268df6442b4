// Fuzzes the vCard reader: any bytes give birthdays that can be listed and reasons for the cards
// left out, and the cards written for those birthdays read back as the same people.
#include "BirthdayFileFuzz.h"
#include "VCardFile.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace keldora;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const BirthdayRecords records = ReadVCards(text);
    fuzz::CheckRecords(records, text);
    fuzz::CheckReadBack(records, ReadVCards(WriteVCards(fuzz::People(records))));
    return 0;
}
