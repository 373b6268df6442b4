// People listed more than once (the same name and birth date), as a calendar of a long list must
// know them before its first event is written: each of them gets a UID of its own.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace keldora {

struct RepeatedPerson {
    std::size_t position = 0;
    std::size_t occurrence = 0; // 2 for the second entry of the same name and date, 3, ...
};

// A listed entry as its repeats are found: a date that is not ok() is no birthday and repeats
// nothing.
struct ListedPerson {
    std::string_view name;
    std::chrono::year_month_day date;
};

// Fills people[i] with the entry at positions[i]; both are of one size.
using ReadListedPeople =
    std::function<void(std::span<const std::size_t> positions, std::span<ListedPerson> people)>;

// The second and later entries of each name and date among positions [0, count), in order of
// position. Worked on several cores at once: read is called from all of them, a few hundred
// positions in a row at a time, once for each position, and again, in no particular order, for
// the few that may repeat. Throws std::length_error for 2^31 entries or more (a list file holds
// fewer).
std::vector<RepeatedPerson> FindRepeatedPeople(std::size_t count, const ReadListedPeople& read);

} // namespace keldora
