// Fuzzes the CSV reader. The input's first line is a short date pattern and the next byte its
// separator (as for the date text targets); the rest is the file. Any bytes give birthdays that
// can be listed and reasons for the records left out, or the reader's own error; the CSV written
// for those birthdays reads back as the same people.
#include "BirthdayFileFuzz.h"
#include "CsvFile.h"
#include "FuzzInput.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace keldora;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    const ShortDateFormat format = fuzz::TakeFormat(text);
    const auto read = [&format](std::string_view bytes) {
        return ReadCsv(bytes, CsvColumns{}, format, 2025);
    };
    BirthdayRecords records;
    try {
        if (!fuzz::ReadBounded(read, text, true, records))
            return 0;
    } catch (const ECsvError&) {
        return 0;
    }
    fuzz::CheckRecords(records, text);
    const std::string written = WriteCsv(fuzz::People(records));
    BirthdayRecords again;
    if (fuzz::ReadBounded(read, written, true, again))
        fuzz::CheckReadBack(records, again);
    return 0;
}
