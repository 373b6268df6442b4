// vCard files (.vcf) of address books: the birthdays in them, and a list written as one.
#pragma once

#include "Birthdays.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keldora {

// Each card's name (FN; N when a card has no FN) and birthday (BDAY), in the forms that vCard 2.1,
// 3.0 and 4.0 exporters write: 19930102, 1993-01-02, VALUE=DATE, a time part; quoted-printable and
// CHARSET values of 2.1. A card without a name or a birthday, with a birthday without a year
// (--0102, or the year that X-APPLE-OMIT-YEAR names) or with one that is no date, is skipped
// with its reason. Names come out in UTF-8.
BirthdayRecords ReadVCards(std::string_view text);

// One vCard 3.0 per person, CR LF line ends, long lines folded; a person without a date gets a
// card without BDAY. Names must be UTF-8.
std::string WriteVCards(const std::vector<ExportedPerson>& people);
// One person's vCard, as WriteVCards writes it.
void AppendVCard(std::string& out, std::string_view name,
                 const std::optional<std::chrono::year_month_day>& date);

} // namespace keldora
