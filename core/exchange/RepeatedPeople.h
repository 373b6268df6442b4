// People listed more than once (the same name and birth date), as a calendar of a long list must
// know them before its first event is written: each of them gets a UID of its own.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace keldora {

struct RepeatedPerson {
    std::size_t position = 0;
    std::size_t occurrence = 0; // 2 for the second entry of the same name and date, 3, ...
};

// The second and later entries of each name and date among positions [0, count), in order of
// position: nameAt(position) is the name, dateAt(position) the birth date; a date that is not
// ok() is no birthday and repeats nothing. Worked on several cores at once: both are called from
// all of them, dateAt once for each position and again for the few that may repeat.
std::vector<RepeatedPerson>
FindRepeatedPeople(std::size_t count, const std::function<std::string_view(std::size_t)>& nameAt,
                   const std::function<std::chrono::year_month_day(std::size_t)>& dateAt);

} // namespace keldora
