/*
 * Reads birthdays out of CSV text and writes people back as CSV. ReadCsv has ReadCsvRecords split
 * the whole text first, takes the first record that is not blank as the header, settles the name
 * and date columns from it, then sorts the later records into found or skipped by line number. A
 * fault in the quoting, the size or the header throws and ends the reading, while a fault in one
 * row becomes a skip reason. RecordBounds is checked while the records are being built, not after.
 */
#include "CsvFile.h"

#include "DateText.h"
#include "DateValue.h"

#include <algorithm>

namespace keldora {

using namespace std::chrono;

namespace {

// Lower case ASCII letters and digits only: "Date of Birth" and "date_of_birth" are one header.
std::string HeaderKey(std::string_view header) {
    // Bytes beyond ASCII are dropped, so a header wholly in another script gives an empty key;
    // comparing two keys needs a check for that, or two such headers would look equal.
    std::string key;
    for (char c : header) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            key += c;
    }
    return key;
}

// The keys stand in order of preference and must already be in HeaderKey's form. With the header
// "Contact,Name" and "name" listed before "contact", the answer is 1, although "Contact" stands
// further left.
std::optional<std::size_t> FindHeader(const std::vector<std::string>& header,
                                      std::initializer_list<std::string_view> keys) {
    for (const std::string_view key : keys)
        for (std::size_t i = 0; i < header.size(); ++i)
            if (HeaderKey(header[i]) == key)
                return i;
    return std::nullopt;
}

// A column the user named: a header's text, or failing that a number from 1.
std::size_t NamedColumn(const std::vector<std::string>& header, const std::string& named,
                        std::string_view what) {
    // Titles go before numbers: a column titled "2" is found by its title wherever it stands.
    for (std::size_t i = 0; i < header.size(); ++i)
        if (HeaderKey(header[i]) == HeaderKey(named) && !HeaderKey(named).empty())
            return i;
    // At most five digits get through, so stoul cannot overflow. "3" gives index 2; "0" or a
    // number past the last column falls through to the throw.
    if (!named.empty() && named.size() < 6 &&
        std::all_of(named.begin(), named.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        const std::size_t number = std::stoul(named);
        if (number >= 1 && number <= header.size())
            return number - 1;
    }
    throw ECsvError("The header has no " + std::string(what) + " column '" + named + "'");
}

// The quotes show an empty header as '' and keep the list non-empty after the first field, which
// the separator test relies on.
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
    // A cell holding just a space is not empty, so such a row counts as a record.
    return std::all_of(record.fields.begin(), record.fields.end(),
                       [](const std::string& field) { return field.empty(); });
}

// Either whole is set, or given and family are used, one of which may be missing.
struct NameColumns {
    std::optional<std::size_t> whole;
    std::optional<std::size_t> given;
    std::optional<std::size_t> family;
};

// The bounds of what ReadCsvRecords holds: each record within MaxRecordBytes and
// MaxRecordFields, and all of them together within a small multiple of the text, however short
// its lines and fields are (a field costs a std::string whether it holds a byte or none).
class RecordBounds {
public:
    // The fixed 16 MiB leaves room for small files, whose bookkeeping outweighs their text: 1 MiB
    // of text may take 32 MiB.
    explicit RecordBounds(std::size_t textSize) : limit_(16 * textSize + 16 * 1024 * 1024) {}

    // The length is in bytes of the source text, quotes and commas included, counted from the
    // record's start.
    void CheckLength(const CsvRecord& record, std::size_t length) const {
        if (length > MaxRecordBytes)
            throw ELineTooLongError("Line " + std::to_string(record.line) +
                                        ": the record is longer than " +
                                        std::to_string(MaxRecordBytes / (1024 * 1024)) + " MiB",
                                    record.line);
    }
    void CheckFields(const CsvRecord& record) const {
        if (record.fields.size() > MaxRecordFields)
            throw ELineTooLongError("Line " + std::to_string(record.line) +
                                        ": the record has more than " +
                                        std::to_string(MaxRecordFields) + " fields",
                                    record.line);
    }
    // Adds up an estimate of the memory kept. The record's own size counts twice to allow for the
    // spare room a growing vector holds.
    void Hold(const CsvRecord& record) {
        held_ += 2 * sizeof(CsvRecord) + record.fields.capacity() * sizeof(std::string);
        // Short text commonly lives inside the string object, which is counted above, so just the
        // larger buffers are added.
        for (const std::string& field : record.fields)
            if (field.capacity() > sizeof(std::string))
                held_ += field.capacity();
        if (held_ > limit_)
            throw ELineTooLongError(
                "Line " + std::to_string(record.line) +
                    ": the file's records would take more than 16 times its size to hold",
                record.line);
    }

private:
    std::size_t limit_;
    std::size_t held_ = 0;
};

} // namespace

// One pass over the bytes, each turn of the outer loop making one record with at least one field.
// An empty line gives a single empty field, and a line break at the very end adds no further
// record.
std::vector<CsvRecord> ReadCsvRecords(std::string_view text) {
    // The mark has to go first, or a quote right behind it would not stand at the start of a field
    // and would not open one.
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
            // A quote opens a quoted part just at the field's start; in ab"c it is ordinary text.
            if (i < text.size() && text[i] == '"') {
                const std::size_t openedOn = line;
                ++i;
                for (;;) {
                    if (i == text.size())
                        throw ECsvError("The quote opened on line " + std::to_string(openedOn) +
                                        " is never closed");
                    // Two quotes stand for one and the field goes on; a single one closes it. So
                    // "a""b" reads as a"b.
                    if (text[i] == '"') {
                        if (i + 1 < text.size() && text[i + 1] == '"') {
                            field += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    // Counts CR LF once, at its LF, and a lone CR as a line of its own, so that
                    // later records still report the right line.
                    if (text[i] == '\n' ||
                        (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
                        ++line;
                    field += text[i++];
                    // Checked at each byte, so a quote left open stops at the record limit instead
                    // of swallowing the rest of a long text.
                    bounds.CheckLength(record, i - recordStart);
                }
            }
            // Unquoted text, or what follows a closing quote up to the field's end: kept as it
            // stands, as spreadsheets do.
            while (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n')
                field += text[i++];
            bounds.CheckLength(record, i - recordStart);
            // The move leaves the string's content unspecified; clear makes it empty for the next
            // field.
            record.fields.push_back(std::move(field));
            field.clear();
            bounds.CheckFields(record);
            // After a comma another field follows even at the end of the text: "a," has two
            // fields, the second empty.
            if (i < text.size() && text[i] == ',') {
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
        bounds.Hold(record);
        records.push_back(std::move(record));
    }
    return records;
}

// The records are kept whole until the end, as the header reference and the date views point into
// them.
BirthdayRecords ReadCsv(std::string_view text, const CsvColumns& columns,
                        const ShortDateFormat& format, int currentYear) {
    const std::vector<CsvRecord> records = ReadCsvRecords(text);
    auto first = std::find_if(records.begin(), records.end(),
                              [](const CsvRecord& record) { return !IsBlank(record); });
    if (first == records.end())
        throw ECsvError("The file has no header");
    const std::vector<std::string>& header = first->fields;

    // A column named by the user is the sole candidate, without a fallback to the usual titles.
    // Otherwise a whole-name column wins over first and last names, and one of those two is
    // enough.
    NameColumns name;
    if (columns.name) {
        name.whole = NamedColumn(header, *columns.name, "name");
    } else {
        name.whole = FindHeader(
            header, {"name", "fullname", "displayname", "fn", "person", "contact", "contactname"});
        if (!name.whole) {
            name.given = FindHeader(header, {"firstname", "givenname", "given"});
            name.family = FindHeader(header, {"lastname", "familyname", "surname", "family"});
        }
        if (!name.whole && !name.given && !name.family)
            throw ECsvError("No name column in the header (" + HeaderList(header) +
                            "): name it with --name-column");
    }
    std::size_t dateColumn = 0;
    if (columns.date) {
        dateColumn = NamedColumn(header, *columns.date, "date");
    } else if (const auto found = FindHeader(header, {"birthday", "birthdate", "dateofbirth", "dob",
                                                      "bday", "born", "date"})) {
        dateColumn = *found;
    } else {
        throw ECsvError("No date column in the header (" + HeaderList(header) +
                        "): name it with --date-column");
    }

    BirthdayRecords result;
    // Each record that is not blank ends up in exactly one of the two lists, in file order.
    for (auto it = first + 1; it != records.end(); ++it) {
        const CsvRecord& record = *it;
        if (IsBlank(record))
            continue;
        // A row shorter than the header gives an empty text for the columns it lacks.
        const auto field = [&record](std::optional<std::size_t> column) {
            return column && *column < record.fields.size() ? record.fields[*column]
                                                            : std::string();
        };
        std::string fullName = field(name.whole);
        // The space goes in just when both parts are there, so a lone family name gets no leading
        // blank.
        if (!name.whole) {
            fullName = field(name.given);
            const std::string family = field(name.family);
            if (!fullName.empty() && !family.empty())
                fullName += ' ';
            fullName += family;
        }
        if (const auto problem = NameProblem(fullName)) {
            result.skipped.push_back({record.line, *problem});
            continue;
        }
        const std::string quoted = "'" + fullName + "'";
        // A row that ends before the date column gets its own reason, apart from a date cell left
        // empty.
        if (dateColumn >= record.fields.size()) {
            result.skipped.push_back({record.line, quoted + ": the record has " +
                                                       std::to_string(record.fields.size()) +
                                                       " fields, no date column"});
            continue;
        }
        // Spaces alone are trimmed, not tabs; the view leaves the record unchanged.
        std::string_view dateText = record.fields[dateColumn];
        while (!dateText.empty() && dateText.front() == ' ')
            dateText.remove_prefix(1);
        while (!dateText.empty() && dateText.back() == ' ')
            dateText.remove_suffix(1);
        if (dateText.empty()) {
            result.skipped.push_back({record.line, quoted + " has no birth date"});
            continue;
        }
        // ISO forms go first, whatever the user's format. There are three outcomes: a date; a
        // reason, which skips the row; or neither, which hands the text to the format.
        const IsoBirthday iso = ReadIsoBirthday(dateText);
        if (iso.date) {
            result.found.push_back({record.line, Birthday{fullName, *iso.date}});
            continue;
        }
        if (!iso.reason.empty()) {
            result.skipped.push_back({record.line, quoted + ": " + iso.reason});
            continue;
        }
        // An EConvertError becomes this row's skip reason, so one unreadable date does not end the
        // import; other exceptions pass through.
        try {
            const DateValue value = ParseDateText(dateText, format, currentYear);
            result.found.push_back({record.line, Birthday{fullName, DecodeDateValue(value).date}});
        } catch (const EConvertError& error) {
            result.skipped.push_back({record.line, quoted + ": " + error.what()});
        }
    }
    return result;
}

// Adds to the end of out and leaves what is there. The name Lee, "Jo" is written as "Lee, ""Jo""".
void AppendCsvRecord(std::string& out, const ExportedPerson& person) {
    const auto append = [](std::string& into, std::string_view field) {
        if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
            into += field;
            return;
        }
        into += '"';
        for (const char c : field) {
            if (c == '"')
                into += '"';
            into += c;
        }
        into += '"';
    };
    append(out, person.name);
    out += ',';
    // Without a date the comma still stands, so the record keeps its two fields.
    if (person.date)
        out += IsoDate(*person.date);
    out += "\r\n";
}

// CsvHeader brings its own line end; an empty list gives the header alone.
std::string WriteCsv(const std::vector<ExportedPerson>& people) {
    std::string out(CsvHeader);
    for (const ExportedPerson& person : people)
        AppendCsvRecord(out, person);
    return out;
}

} // namespace keldora
