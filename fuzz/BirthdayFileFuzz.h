// What every reader of other programs' birthday files must hold to, whatever the bytes: each
// birthday it finds can stand in the lists, each record it leaves out says why, and what the
// matching writer makes of the birthdays reads back as the same people.
#pragma once

#include "Birthdays.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace keldora::fuzz {

// Lines counted as the readers count them: CR LF, a lone LF and a lone CR each end one.
inline std::size_t LineCount(std::string_view text) {
    std::size_t lines = 1;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
            ++lines;
    return lines;
}

inline void CheckRecords(const BirthdayRecords& records, std::string_view text) {
    const std::size_t lines = LineCount(text);
    for (const FoundBirthday& found : records.found)
        if (found.line < 1 || found.line > lines || NameProblem(found.birthday.name) ||
            !found.birthday.date.ok() || found.birthday.date.year() < std::chrono::year{1} ||
            found.birthday.date.year() > std::chrono::year{9999})
            std::abort();
    for (const SkippedRecord& skipped : records.skipped)
        if (skipped.line < 1 || skipped.line > lines || skipped.reason.empty())
            std::abort();
}

// A reader refused the text for a line past its bound: only a text with such a line may be
// refused, and the line named must be in it. CSV may also be refused for a record's fields or the
// number of its records.
inline void CheckRefusal(const ELineTooLongError& error, std::string_view text, bool csv) {
    const bool longEnough = text.size() > MaxRecordBytes;
    const bool manyFields =
        csv && static_cast<std::size_t>(std::count(text.begin(), text.end(), ',')) >= 1024;
    // Records that would take more than 16 times the text and 16 MiB: only a text of many
    // thousands of lines can be made of them.
    const bool manyRecords = csv && text.size() >= (16u << 20) / 128;
    if (error.Line() < 1 || error.Line() > LineCount(text) ||
        !(longEnough || manyFields || manyRecords))
        std::abort();
}

// Reads the text with read; a refusal for a long line is checked, and gives no records.
template <typename Read>
bool ReadBounded(Read read, std::string_view text, bool csv, BirthdayRecords& records) {
    try {
        records = read(text);
        return true;
    } catch (const ELineTooLongError& error) {
        CheckRefusal(error, text, csv);
        return false;
    }
}

// The found birthdays as a writer takes them.
inline std::vector<ExportedPerson> People(const BirthdayRecords& records) {
    std::vector<ExportedPerson> people;
    for (const FoundBirthday& found : records.found)
        people.push_back({found.birthday.name, found.birthday.date});
    return people;
}

// What was written, read back, is the same people in the same order, and nothing is skipped.
inline void CheckReadBack(const BirthdayRecords& first, const BirthdayRecords& again) {
    if (!again.skipped.empty() || again.found.size() != first.found.size())
        std::abort();
    for (std::size_t i = 0; i < first.found.size(); ++i)
        if (again.found[i].birthday.name != first.found[i].birthday.name ||
            again.found[i].birthday.date != first.found[i].birthday.date)
            std::abort();
}

} // namespace keldora::fuzz
