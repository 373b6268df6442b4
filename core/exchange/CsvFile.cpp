/*
 * Reads birthdays out of a CSV export and writes people as CSV. ReadCsv guesses the delimiter, has
 * ReadCsvRecords cut the whole text into records within the limits of RecordBounds, and picks the
 * name and date columns from the first record that is not blank. Each later record that is not
 * blank ends up either found or skipped with a reason, so one unreadable date does not stop the
 * rest. Faults of the whole file, such as a missing column or an unclosed quote, throw instead.
 * The order of slashed dates is settled once, before the rows are read.
 */
#include "CsvFile.h"

#include "ByteScan.h"
#include "CsvDates.h"
#include "CsvHeaders.h"
#include "DateText.h"
#include "DateValue.h"
#include "Translate.h"

#include <algorithm>

namespace keldora {

using namespace std::chrono;
using namespace std::string_view_literals;

namespace {

// A column the user named: a header's text, or failing that a number from 1.
std::size_t NamedColumn(const std::vector<std::string>& header, const std::string& named,
                        std::string_view what) {
    // Header text is tried before the number, so a column headed "3" wins over the third column. A
    // name whose key is empty matches nothing here, or it would match any header whose key is
    // empty too.
    for (std::size_t i = 0; i < header.size(); ++i)
        if (HeaderKey(header[i]) == HeaderKey(named) && !HeaderKey(named).empty())
            return i;
    // Fewer than six digits keep std::stoul from overflowing. "3" gives index 2; "0" or a number
    // past the header falls through to the error.
    if (!named.empty() && named.size() < 6 &&
        std::all_of(named.begin(), named.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        const std::size_t number = std::stoul(named);
        if (number >= 1 && number <= header.size())
            return number - 1;
    }
    throw ECsvError(Fill(std::string_view(what) == "name" ? _("The header has no name column '%s'")
                                                          : _("The header has no date column '%s'"),
                         {named}));
}

std::string HeaderList(const std::vector<std::string>& header) {
    std::string list;
    for (const std::string& field : header) {
        if (!list.empty())
            list += ", ";
        list += "'" + field + "'";
    }
    return list;
}

// An empty line, or a row of empty cells as spreadsheets write the rows left empty.
bool IsBlank(const CsvRecord& record) {
    return std::all_of(record.fields.begin(), record.fields.end(),
                       [](const std::string& field) { return field.empty(); });
}

// Indexes into a record's fields, from 0; unset where the header has no such column. The parts
// stay unset when the user named the name column, so nothing is joined then.
struct NameColumns {
    std::optional<std::size_t> whole;
    std::optional<std::size_t> given;
    std::optional<std::size_t> middle;
    std::optional<std::size_t> family;
};

// A date split into columns of its own.
struct DateColumns {
    // Either whole is set or all three parts are: ReadCsv clears a partial find and throws when
    // neither is there.
    std::optional<std::size_t> whole;
    std::optional<std::size_t> year;
    std::optional<std::size_t> month;
    std::optional<std::size_t> day;
};

// The order the slashed dates of the column follow: the one that some date of it can only be
// read in, unless others prove the other one too.
std::optional<DateOrder> OrderProvenIn(const std::vector<CsvRecord>& records, std::size_t column) {
    // 13/4/90 in the column proves day first, so 2/3/93 beside it is read as 2 March. If 4/13/90
    // is there as well, the two contradict each other and nothing is returned, which leaves the
    // format's order.
    std::optional<DateOrder> proven;
    for (const CsvRecord& record : records) {
        if (column >= record.fields.size())
            continue;
        const auto date = SplitNumericDate(TrimmedBlanks(record.fields[column]));
        const auto order = date ? OrderProvenBy(*date) : std::nullopt;
        if (!order)
            continue;
        if (proven && *proven != *order)
            return std::nullopt;
        proven = order;
    }
    return proven;
}

// The bounds of what ReadCsvRecords holds: each record within MaxRecordBytes and
// MaxRecordFields, and all of them together within a small multiple of the text, however short
// its lines and fields are (a field costs a std::string whether it holds a byte or none).
class RecordBounds {
public:
    // 1 MiB of text may take 32 MiB: the fixed part gives small files room, the multiple lets the
    // bound grow with the text.
    explicit RecordBounds(std::size_t textSize) : limit_(16 * textSize + 16 * 1024 * 1024) {}

    void CheckLength(const CsvRecord& record, std::size_t length) const {
        if (length > MaxRecordBytes)
            throw ELineTooLongError(
                Fill(_("Line %s: the record is longer than %s MiB"),
                     {std::to_string(record.line), std::to_string(MaxRecordBytes / (1024 * 1024))}),
                record.line);
    }
    void CheckFields(const CsvRecord& record) const {
        if (record.fields.size() > MaxRecordFields)
            throw ELineTooLongError(
                Fill(_("Line %s: the record has more than %s fields"),
                     {std::to_string(record.line), std::to_string(MaxRecordFields)}),
                record.line);
    }
    void Hold(const CsvRecord& record) {
        // Counts the record twice because a growing vector can have room for about twice its
        // elements, and capacity rather than size because unused room takes memory too.
        held_ += 2 * sizeof(CsvRecord) + record.fields.capacity() * sizeof(std::string);
        for (const std::string& field : record.fields)
            if (field.capacity() > sizeof(std::string))
                held_ += field.capacity();
        if (held_ > limit_)
            throw ELineTooLongError(
                Fill(_("Line %s: the file's records would take more than 16 times its size to "
                       "hold"),
                     {std::to_string(record.line)}),
                record.line);
    }

private:
    std::size_t limit_;
    std::size_t held_ = 0;
};

} // namespace

char SniffCsvDelimiter(std::string_view text) {
    text = WithoutByteOrderMark(text);
    // The header's line, quotes left out: the mark it holds most of.
    std::size_t commas = 0, semicolons = 0, tabs = 0;
    bool quoted = false;
    for (const char c : text) {
        if (c == '"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == '\n' || c == '\r') {
            // Empty lines before the header do not end the count; nor does a header of one column,
            // which holds no mark.
            if (commas + semicolons + tabs > 0)
                break;
        } else if (c == ',')
            ++commas;
        else if (c == ';')
            ++semicolons;
        else if (c == '\t')
            ++tabs;
    }
    // Semicolons win a tie with tabs, but either must beat the commas outright; with no marks at
    // all the comma is taken.
    if (semicolons > commas && semicolons >= tabs)
        return ';';
    if (tabs > commas && tabs > semicolons)
        return '\t';
    return ',';
}

// Goes through the text once; line counts physical lines, so a record after a quoted line break
// still gets its true number. An empty line becomes a record with one empty field, which ReadCsv
// passes over as blank, and a break at the end of the text starts no further record.
std::vector<CsvRecord> ReadCsvRecords(std::string_view text, char delimiter) {
    text = WithoutByteOrderMark(text);
    std::vector<CsvRecord> records;
    std::size_t line = 1;
    std::size_t i = 0;
    RecordBounds bounds(text.size());
    while (i < text.size()) {
        CsvRecord record;
        record.line = line;
        const std::size_t recordStart = i;
        std::string field;
        for (;;) {
            if (i < text.size() && text[i] == '"') {
                // Kept apart because line moves on with breaks inside the quotes, and the error
                // must name where the quote opened.
                const std::size_t openedOn = line;
                ++i;
                for (;;) {
                    if (i == text.size())
                        throw ECsvError(Fill(_("The quote opened on line %s is never closed"),
                                             {std::to_string(openedOn)}));
                    if (text[i] == '"') {
                        if (i + 1 < text.size() && text[i + 1] == '"') {
                            field += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    // CR LF counts once, at its LF; a lone CR counts by itself.
                    if (text[i] == '\n' ||
                        (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
                        ++line;
                    field += text[i++];
                    // Checked while the field grows, since a quote never closed would otherwise
                    // gather the rest of the text first.
                    bounds.CheckLength(record, i - recordStart);
                }
            }
            // Unquoted text, or what follows a closing quote up to the field's end: kept as it
            // stands, as spreadsheets do.
            while (i < text.size() && text[i] != delimiter && text[i] != '\r' && text[i] != '\n')
                field += text[i++];
            bounds.CheckLength(record, i - recordStart);
            record.fields.push_back(std::move(field));
            // The move above leaves field with unspecified content, and the next one must start
            // empty.
            field.clear();
            bounds.CheckFields(record);
            // A delimiter that ends the line or the text still has a field after it: "a," gives
            // "a" and "".
            if (i < text.size() && text[i] == delimiter) {
                ++i;
                continue;
            }
            break;
        }
        if (i < text.size()) {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            ++i;
            ++line;
        }
        // Must come before the move below, which takes away the fields that Hold measures.
        bounds.Hold(record);
        records.push_back(std::move(record));
    }
    return records;
}

BirthdayRecords ReadCsv(std::string_view text, const CsvColumns& columns,
                        const ShortDateFormat& format, int currentYear,
                        std::optional<DateOrder> order) {
    const std::vector<CsvRecord> records = ReadCsvRecords(text, SniffCsvDelimiter(text));
    auto first = std::find_if(records.begin(), records.end(),
                              [](const CsvRecord& record) { return !IsBlank(record); });
    if (first == records.end())
        throw ECsvError(_("The file has no header"));
    const std::vector<std::string>& header = first->fields;

    NameColumns name;
    if (columns.name) {
        name.whole = NamedColumn(header, *columns.name, "name");
    } else {
        name.whole = FindCsvField(header, CsvField::FullName);
        name.given = FindCsvField(header, CsvField::FirstName);
        name.middle = FindCsvField(header, CsvField::MiddleName);
        name.family = FindCsvField(header, CsvField::LastName);
        if (!name.whole && !name.given && !name.family)
            throw ECsvError(Fill(_("No name column in the header (%s): name it with --name-column"),
                                 {HeaderList(header)}));
    }
    DateColumns date;
    if (columns.date) {
        date.whole = NamedColumn(header, *columns.date, "date");
    } else {
        date.year = FindCsvField(header, CsvField::BirthYear);
        date.month = FindCsvField(header, CsvField::BirthMonth);
        date.day = FindCsvField(header, CsvField::BirthDay);
        // The parts are used only when all three are there; clearing a partial find keeps needed,
        // below, from asking for their columns.
        if (!date.year || !date.month || !date.day) {
            date = {};
            date.whole = FindCsvField(header, CsvField::Birthday);
        }
        if (!date.whole && !date.year)
            throw ECsvError(Fill(_("No date column in the header (%s): name it with --date-column"),
                                 {HeaderList(header)}));
    }
    // The caller's order outranks what the column proves, and that outranks the format's.
    if (!order && date.whole)
        order = OrderProvenIn(records, *date.whole);
    const DateOrder slashedOrder = order.value_or(DateOrderOf(format));

    BirthdayRecords result;
    for (auto it = first + 1; it != records.end(); ++it) {
        const CsvRecord& record = *it;
        if (IsBlank(record))
            continue;
        const auto field = [&record](std::optional<std::size_t> column) {
            return column && *column < record.fields.size()
                       ? std::string(TrimmedBlanks(record.fields[*column]))
                       : std::string();
        };
        // The full name, else the parts joined: address books leave the full name to the reader.
        std::string fullName =
            name.whole
                ? record.fields.size() > *name.whole ? record.fields[*name.whole] : std::string()
                : std::string();
        // "Ann", "" and "Lee" join to "Ann Lee", the empty part adding no second space. A name
        // taken whole keeps its outer blanks.
        if (TrimmedBlanks(fullName).empty()) {
            std::string joined;
            for (const auto& part : {name.given, name.middle, name.family}) {
                const std::string piece = field(part);
                if (!joined.empty() && !piece.empty())
                    joined += ' ';
                joined += piece;
            }
            if (!joined.empty())
                fullName = joined;
        }
        if (const auto problem = NameProblem(fullName)) {
            result.skipped.push_back({record.line, *problem});
            continue;
        }
        const std::string quoted = "'" + fullName + "'";
        // Columns not set count as 0. With year, month and day at 3, 4 and 5, a record needs 6
        // fields; a shorter one is reported with its field count, not as a person without a date.
        const std::size_t needed = 1 + std::max({date.whole.value_or(0), date.year.value_or(0),
                                                 date.month.value_or(0), date.day.value_or(0)});
        if (needed > record.fields.size()) {
            result.skipped.push_back(
                {record.line, Fill(_("%s: the record has %s fields, no date column"),
                                   {quoted, std::to_string(record.fields.size())})});
            continue;
        }
        std::string dateText;
        if (date.whole) {
            dateText = field(date.whole);
        } else {
            const std::string y = field(date.year), m = field(date.month), d = field(date.day);
            if (!m.empty() || !d.empty()) {
                if (y.empty()) {
                    result.skipped.push_back(
                        {record.line,
                         Fill(
                             _("%s: a birthday without a year (month %s, day %s) cannot be listed"),
                             {quoted, m, d})});
                    continue;
                }
                dateText = y + "-" + m + "-" + d;
            }
        }
        // Comes before the date readers, as 1/1/4501 is a day that exists and would be listed.
        if (dateText.empty() || IsNoDatePlaceholder(dateText)) {
            result.skipped.push_back({record.line, Fill(_("%s has no birth date"), {quoted})});
            continue;
        }
        // Neither date nor reason means another shape, which goes on to the numeric reader and
        // last to ParseDateText.
        const IsoBirthday iso = ReadIsoBirthday(dateText);
        if (iso.date) {
            result.found.push_back({record.line, Birthday{fullName, *iso.date}});
            continue;
        }
        if (!iso.reason.empty()) {
            result.skipped.push_back({record.line, quoted + ": " + iso.reason});
            continue;
        }
        if (const auto numeric = SplitNumericDate(dateText)) {
            const IsoBirthday read = ReadNumericDate(dateText, *numeric, slashedOrder, currentYear);
            if (read.date)
                result.found.push_back({record.line, Birthday{fullName, *read.date}});
            else
                result.skipped.push_back({record.line, quoted + ": " + read.reason});
            continue;
        }
        // A failure costs this record only; its message becomes the reason.
        try {
            const DateValue value = ParseDateText(dateText, format, currentYear);
            result.found.push_back({record.line, Birthday{fullName, DecodeDateValue(value).date}});
        } catch (const EConvertError& error) {
            result.skipped.push_back({record.line, quoted + ": " + error.what()});
        }
    }
    return result;
}

void AppendCsvRecord(std::string& out, std::string_view name,
                     const std::optional<std::chrono::year_month_day>& date) {
    // The name Lee, "Al" is written as "Lee, ""Al""", which ReadCsvRecords turns back into the
    // same text; a name without such bytes goes out bare.
    if (HoldsAny<false, ',', '"', '\r', '\n'>(name)) {
        out += '"';
        for (const char c : name) {
            if (c == '"')
                out += '"';
            out += c;
        }
        out += '"';
    } else {
        out += name;
    }
    out += ',';
    // Without a date the cell stays empty but its comma is written, so the row keeps both columns.
    if (date)
        AppendIsoDate(out, *date);
    out += "\r\n"sv;
}

std::string WriteCsv(const std::vector<ExportedPerson>& people) {
    std::string out(CsvHeader);
    for (const ExportedPerson& person : people)
        AppendCsvRecord(out, person.name, person.date);
    return out;
}

} // namespace keldora
