// People listed more than once (the same name and birth date), as a calendar of a long list must
// know them before its first event is written: each of them gets a UID of its own.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

namespace keldora {

// Eight bytes: half a million of them at ten million made-up people, put in order of position.
struct RepeatedPerson {
    std::uint32_t position;
    std::uint32_t occurrence; // 2 for the second entry of the same name and date, 3, ...
};

// The repeats found, in order of position.
struct RepeatedPeople {
    std::unique_ptr<RepeatedPerson[]> people;
    std::size_t size = 0;

    const RepeatedPerson* begin() const { return people.get(); }
    const RepeatedPerson* end() const { return people.get() + size; }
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

// The second and later entries of each name and date among positions [0, count). Worked on
// several cores at once: read is called from all of them, a few hundred positions in a row at a
// time, once for each position; then readAgain, in no particular order, a few hundred at a time
// (or all the entries of a person listed more often than that), for the few that may repeat, once
// every call of read has returned (so that it can give what read found rather than read it again).
// Throws std::length_error for 2^31 entries or more (a list file holds fewer).
RepeatedPeople FindRepeatedPeople(std::size_t count, const ReadListedPeople& read,
                                  const ReadListedPeople& readAgain);

} // namespace keldora
