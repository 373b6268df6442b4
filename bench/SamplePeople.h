// Lists of made-up people for the benchmarks: the same lists on every run, so figures compare.
#pragma once

#include "ListFile.h"

#include <cstddef>
#include <filesystem>

namespace keldora::bench {

// The letters of the made-up names: Latin names, about one in eight with letters beyond ASCII;
// Cyrillic names (UTF-8), where every letter takes more than one byte; or the mix a real list of
// many people holds (Mixed): 40 % Cyrillic, Latin with and without accents, some Greek and some
// wide East Asian names, one to four words, 3 to 40 characters.
enum class Script { Latin, Cyrillic, Mixed };

// count names.
EntryList SampleNames(std::size_t count, Script script = Script::Latin);

// count date texts of the current short date format, four-digit years, 1930 to 2009.
EntryList SampleDates(std::size_t count);

// Names that SampleNames never makes but that begin like many of them: the costliest misses.
inline constexpr const char* AbsentName = "Anna Nobody";
inline constexpr const char* AbsentCyrillicName = "Анна Никто";

// Writes name.txt and date.txt of count people, mixed names, into folder (which must exist).
void WriteSamplePeople(const std::filesystem::path& folder, std::size_t count);

} // namespace keldora::bench
