#include "PeopleLists.h"

#include "CaseCompare.h"
#include "DateText.h"
#include "Errors.h"

namespace keldora {

std::ptrdiff_t FindName(const EntryList& list, std::string_view text) {
    return FindIgnoringCase(list, text);
}

std::string DateTextAt(const EntryList& dates, std::ptrdiff_t position) {
    if (position < 0 || static_cast<std::size_t>(position) >= dates.size())
        return {};
    return std::string(dates[static_cast<std::size_t>(position)]);
}

void PeopleLists::LoadPeopleLists() {
    ReadListFile(NameFileName, nameList);
    ReadListFile(DateFileName, dateList);
}

std::ptrdiff_t PeopleLists::FindName(std::string_view text) const {
    return keldora::FindName(nameList, text);
}

std::string PeopleLists::DateTextAt(std::ptrdiff_t position) const {
    return keldora::DateTextAt(dateList, position);
}

void PeopleLists::AddPerson(std::string name, DateValue value) {
    // Formatted first: a value that cannot be written leaves both lists as they were.
    std::string dateText = FormatDateText(value, CurrentShortDateFormat(), YearDigits::Four);
    nameList.push_back(name);
    dateList.push_back(dateText);
    SavePeopleLists();
}

void PeopleLists::SavePeopleLists() const {
    WriteListFile(NameFileName, nameList);
    WriteListFile(DateFileName, dateList);
}

} // namespace keldora
