// import FILE: people from an address book (vCard), a spreadsheet (CSV), a calendar (iCalendar)
// or an export of ours (JSON), added in one save.
#include "Charset.h"
#include "Commands.h"
#include "CsvFile.h"
#include "DateText.h"
#include "DateValue.h"
#include "Help.h"
#include "ICalendarFile.h"
#include "ListAccess.h"
#include "ListChanges.h"
#include "Translate.h"
#include "VCardFile.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace keldora::cli {

namespace {

// Turns one file into birthdays and puts them into the people lists in a single save. RunImport
// leads: the bytes are read whole, a format is settled, one reader returns found and skipped
// records, the names are converted to the lists' character set, and BirthdayImport places what is
// left. A record without a usable name or date is reported and passed over, while trouble with the
// whole file is thrown before the lists are changed. Skipped and added records become rows sorted
// by their line, so the output follows the file. AddImportCommand declares the options and binds
// them to RunImport.
struct ImportOptions {
    std::string file;
    std::string format;
    std::optional<std::string> nameColumn;
    std::optional<std::string> dateColumn;
    std::optional<std::string> charset;
    std::optional<std::string> dateOrder;
    bool dryRun = false;
};

// Far beyond any address book, spreadsheet or calendar of birthdays, photos and all: the bound
// that keeps a FIFO or a file that never ends from being read forever.
constexpr std::size_t MaxImportBytes = 256 * 1024 * 1024;

// Reads piece by piece until the stream ends rather than asking for a size first, since a FIFO has
// none to give. The bound is tested between pieces, so memory holds at most MaxImportBytes plus
// one piece.
std::string ReadWholeFile(const std::string& fileName) {
    struct stat info {};
    // Devices are refused before they are opened. A failing stat is not reported here: a missing
    // file falls through to the open below, which throws EFOpenError.
    if (::stat(fileName.c_str(), &info) == 0 && (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)))
        throw EKeldoraError(Fill(_("Cannot import %s: it is a device, not a file"), {fileName}));
    std::ifstream file(fileName, std::ios::binary);
    // Opening a directory for reading can succeed on Linux and fail only at the first read, hence
    // the separate test.
    if (!file || std::filesystem::is_directory(fileName))
        throw EFOpenError(fileName);
    std::string bytes;
    constexpr std::size_t Piece = 1024 * 1024;
    // With <= a file of exactly 256 MiB gets one more read, which finds the end and adds nothing,
    // so it passes. One byte more makes the size exceed the bound, which ends the loop and is
    // refused below.
    while (file && bytes.size() <= MaxImportBytes) {
        const std::size_t used = bytes.size();
        // The string is grown by a full piece to give read() room, then cut back to what gcount()
        // says arrived. Without the cut a short last read would leave zero bytes at the end of the
        // text.
        bytes.resize(used + Piece);
        file.read(bytes.data() + used, static_cast<std::streamsize>(Piece));
        bytes.resize(used + static_cast<std::size_t>(file.gcount()));
    }
    // Only bad() means a read error here: reaching the end in mid-piece sets the fail bit as well,
    // so a test of fail() would refuse ordinary files.
    if (file.bad())
        throw EReadError();
    if (bytes.size() > MaxImportBytes)
        throw EKeldoraError(
            Fill(_("Cannot import %s: it holds more than %s MiB, more than any file of birthdays"),
                 {fileName, std::to_string(MaxImportBytes / (1024 * 1024))}));
    return bytes;
}

// Touches A to Z only and ignores the locale, so the bytes of multi-byte UTF-8 characters pass
// through unchanged.
std::string LowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// By --format, else by the file's extension, else by how the text begins.
std::string FormatOf(const ImportOptions& options, std::string_view bytes) {
    // The value needs no check here, as the option's IsMember in AddImportCommand lets only the
    // four known names through.
    if (!options.format.empty())
        return options.format;
    // "People.VCF" gives ".vcf". A name without an extension, or with one not listed here, goes on
    // to the look at the content.
    const std::string extension =
        LowerAscii(std::filesystem::path(options.file).extension().string());
    if (extension == ".vcf" || extension == ".vcard")
        return "vcf";
    if (extension == ".ics" || extension == ".ical" || extension == ".ifb")
        return "ics";
    if (extension == ".csv")
        return "csv";
    if (extension == ".json")
        return "json";
    // A byte order mark and leading blanks would hide the opening word from the comparisons below.
    // Only the view is shortened; the bytes the reader gets later still hold them.
    std::string_view start = WithoutByteOrderMark(bytes);
    while (!start.empty() && (start.front() == ' ' || start.front() == '\r' ||
                              start.front() == '\n' || start.front() == '\t'))
        start.remove_prefix(1);
    // 15 is the length of "begin:vcalendar", the longest opening looked for, so only that much is
    // copied and lowered. A shorter text is simply taken whole. CSV has no such opening, so it
    // must be told by extension or --format.
    const std::string head = LowerAscii(std::string(start.substr(0, 15)));
    if (head.starts_with("begin:vcard"))
        return "vcf";
    if (head.starts_with("begin:vcalendar"))
        return "ics";
    if (head.starts_with("[") || head.starts_with("{"))
        return "json";
    throw EKeldoraError(Fill(_("Cannot tell the format of %s: name it with --format (vcf, csv, ics "
                               "or json)"),
                             {options.file}));
}

// What export --format json writes: an array of objects with a name and a date (YYYY-MM-DD, or
// failing that the date_text by the short date format). Records are counted from 1.
BirthdayRecords ReadJson(std::string_view bytes, const std::string& fileName) {
    // An export holds an array of flat objects: anything nested deeper, or a text past the bound
    // of every reader's line, is no export of ours and is refused while it is read.
    std::size_t itemNumber = 0;
    const auto bounded = [&itemNumber](int depth, nlohmann::json::parse_event_t event,
                                       nlohmann::json& parsed) {
        using Event = nlohmann::json::parse_event_t;
        // The outer array opens at depth 0 and its items at depth 1, so this counts each object or
        // array among the items as it opens, and the errors below can say which one they mean.
        if (depth == 1 && (event == Event::object_start || event == Event::array_start))
            ++itemNumber;
        if (depth > 2 && (event == Event::object_start || event == Event::array_start))
            throw ELineTooLongError(Fill(_("Item %s is nested more deeply than an export writes"),
                                         {std::to_string(itemNumber)}),
                                    itemNumber);
        if (event == Event::value && parsed.is_string() &&
            parsed.get_ref<const std::string&>().size() > MaxRecordBytes)
            throw ELineTooLongError(
                Fill(_("Item %s holds a text longer than %s MiB"),
                     {std::to_string(itemNumber), std::to_string(MaxRecordBytes / (1024 * 1024))}),
                itemNumber);
        return true;
    };
    // With false as the last argument a syntax error comes back as a discarded value instead of an
    // exception, so one test covers both broken text and a document that is no array. What bounded
    // throws still passes through to the caller.
    const nlohmann::json document = nlohmann::json::parse(bytes, bounded, false);
    if (document.is_discarded() || !document.is_array())
        throw EKeldoraError(Fill(_("%s is not a JSON array of people"), {fileName}));
    BirthdayRecords records;
    std::size_t number = 0;
    for (const nlohmann::json& item : document) {
        ++number;
        // Gives nothing for an item that is no object, a missing key, or a value that is not a
        // string. A null date is thus treated like an absent one.
        const auto text = [&item](const char* key) -> std::optional<std::string> {
            if (!item.is_object() || !item.contains(key) || !item[key].is_string())
                return std::nullopt;
            return item[key].get<std::string>();
        };
        const std::optional<std::string> name = text("name");
        // Items without a usable name must leave the loop here: *name is dereferenced below
        // without another test.
        if (const auto problem = NameProblem(name.value_or(""))) {
            records.skipped.push_back({number, *problem});
            continue;
        }
        const std::string quoted = "'" + *name + "'";
        std::optional<std::chrono::year_month_day> date;
        std::string reason;
        // A "date" that is a string decides alone: if it does not read, the item is skipped even
        // when its date_text would. The date_text is consulted only when "date" is absent or null,
        // as list --json writes it for a text that does not read.
        if (const auto iso = text("date")) {
            const IsoBirthday read = ReadIsoBirthday(*iso);
            date = read.date;
            reason = quoted + ": " +
                     (read.reason.empty() ? Fill(_("'%s' is no date"), {*iso}) : read.reason);
        } else if (const auto dateText = text("date_text")) {
            // Caught per item, so one unreadable date text costs that item and the loop goes on.
            try {
                date = DecodeDateValue(ParseDateText(*dateText)).date;
            } catch (const EConvertError& error) {
                reason = error.what();
            }
        } else {
            reason = Fill(_("%s has no birth date"), {quoted});
        }
        if (date)
            records.found.push_back({number, Birthday{*name, *date}});
        else
            records.skipped.push_back({number, reason});
    }
    return records;
}

// One line of the report: the text is complete with its line end, and line serves only to sort it
// among the others.
struct Row {
    std::size_t line;
    std::string text;
};

// The file's bytes as UTF-8, from the set --charset names: an ASCII-compatible one, as the
// reader's commas, quotes and line ends must stay what they are.
std::string FromCharset(const std::string& bytes, const std::string& charset,
                        const std::string& fileName) {
    // Made outside the try, so an error from setting up the converter is not retold as a byte that
    // does not decode.
    CharsetConverter converter(charset, "UTF-8");
    try {
        return converter.Convert(bytes);
    } catch (const ECharsetError& error) {
        // The offset is shown counted from 1: offset 0 is reported as byte 1.
        throw EKeldoraError(Fill(_("%s is not %s: byte %s does not decode"),
                                 {fileName, charset, std::to_string(error.Offset() + 1)}));
    }
}

// No option stays no value, which leaves the choice of order to ReadCsv.
std::optional<DateOrder> DateOrderOption(const std::optional<std::string>& name) {
    if (!name)
        return std::nullopt;
    if (*name == "dmy")
        return DateOrder::DayMonthYear;
    if (*name == "mdy")
        return DateOrder::MonthDayYear;
    // Reached for "ymd" alone, because the option's IsMember admits just the three names. A fourth
    // name added there needs its own test here.
    return DateOrder::YearMonthDay;
}

void RunImport(const ImportOptions& options, std::string& out) {
    std::string bytes = ReadWholeFile(options.file);
    const std::string format = FormatOf(options, bytes);
    // This can be tested only once the format is known, as it may come from the extension or the
    // content. When both options are given, the message names --charset.
    if ((options.charset || options.dateOrder) && format != "csv")
        throw EKeldoraError(
            Fill(_("%s is for CSV files; %s is read as %s"),
                 {options.charset ? "--charset" : "--date-order", options.file, format}));
    // Must come before the reader, which is handed the bytes as UTF-8. The format has been settled
    // on the raw bytes by then.
    if (options.charset)
        bytes = FromCharset(bytes, *options.charset, options.file);
    BirthdayRecords records;
    if (format == "vcf")
        records = ReadVCards(bytes);
    else if (format == "ics")
        records = ReadICalendar(bytes);
    else if (format == "csv")
        records = ReadCsv(bytes, CsvColumns{options.nameColumn, options.dateColumn},
                          CurrentShortDateFormat(), LocalCurrentYear(),
                          DateOrderOption(options.dateOrder));
    else
        records = ReadJson(bytes, options.file);
    // A file with no record at all is an error, not a success that added nobody. If records were
    // met but all of them skipped, the run goes on and reports each one.
    if (records.found.empty() && records.skipped.empty())
        throw EKeldoraError(Fill(format == "vcf"   ? _("%s holds no vCard")
                                 : format == "ics" ? _("%s holds no event")
                                                   : _("%s holds no record"),
                                 {options.file}));
    const char* const skippedRecord =
        format == "json" ? _("Skipped item %s: %s") : _("Skipped line %s: %s");

    // Names into the lists' character set; one that it cannot hold is skipped.
    std::vector<Row> rows;
    std::vector<FoundBirthday> birthdays;
    {
        FileText text;
        for (FoundBirthday& found : records.found) {
            // Tested ahead of the conversion so that the reason can tell the user how to mend it:
            // with --charset for CSV, by saving the file again for the other formats.
            if (!IsValidUtf8(found.birthday.name)) {
                records.skipped.push_back(
                    {found.line,
                     "'" + found.birthday.name + "': " +
                         (format == "csv"
                              ? _("the name is not UTF-8; import the file with --charset and its "
                                  "character set (--charset WINDOWS-1252, ...), or save it as "
                                  "UTF-8")
                              : _("the name is not UTF-8; save the file as UTF-8 and import it "
                                  "again"))});
                continue;
            }
            try {
                // The name is replaced only once the conversion has succeeded, so in the catch
                // below it is still the UTF-8 one and fits the message.
                found.birthday.name = text.FromUtf8(found.birthday.name);
                birthdays.push_back(std::move(found));
            } catch (const ECharsetError& error) {
                records.skipped.push_back(
                    {found.line, "'" + found.birthday.name + "': " + error.what()});
            }
        }
    }
    // Runs after the loop above because that loop adds to records.skipped too; done earlier, names
    // that failed there would be missing from the report.
    for (const SkippedRecord& skipped : records.skipped)
        rows.push_back(
            {skipped.line,
             Fill(skippedRecord, {std::to_string(skipped.line), Shown(skipped.reason)}) + "\n"});

    std::vector<ImportOutcome> outcomes;
    BirthdayImport import(birthdays, CurrentShortDateFormat(), LocalCurrentYear(), LocalToday());
    // Shared by the dry run and the real one, so both apply the same test and the same placing. A
    // name and its date belong together by position alone: with 5 names and 4 dates, a person
    // appended to both would get name 5 and date 4, hence the refusal before anything is added.
    const auto importInto = [&](PeopleLists& lists) {
        if (lists.nameList.size() != lists.dateList.size())
            throw EKeldoraError(
                Fill(_("%s holds %s entries and %s %s: the new people would stand against the "
                       "wrong dates; mend the lists first (check, repair)"),
                     {NameFileName, std::to_string(lists.nameList.size()), DateFileName,
                      std::to_string(lists.dateList.size())}));
        outcomes = import.Into(lists);
    };
    if (options.dryRun) {
        // These lists belong to this block and are dropped at its end without a Save.
        PeopleLists lists = LoadLists(true);
        importInto(lists);
    } else {
        PeopleLists lists;
        MapListFiles(lists);
        // Opened before the lists are touched and saved as the last step. If importInto throws,
        // Save is not reached.
        PeopleLists::Change change(lists);
        importInto(lists);
        // An import that adds nobody leaves the folder as it was: no new empty lists, no save.
        if (std::any_of(outcomes.begin(), outcomes.end(),
                        [](const ImportOutcome& outcome) { return outcome.position.has_value(); }))
            WarnIfNotDurable(change.Save());
    }

    std::size_t added = 0;
    const char* const addedPerson = options.dryRun
                                        ? _("Would add '%s' with the date text '%s' at position %s")
                                        : _("Added '%s' with the date text '%s' at position %s");
    for (const ImportOutcome& outcome : outcomes) {
        // A position is present exactly for a person who was added, or would be in a dry run;
        // otherwise the outcome carries a reason.
        if (outcome.position) {
            ++added;
            rows.push_back({outcome.line, Fill(addedPerson, {Shown(outcome.name), outcome.dateText,
                                                             std::to_string(*outcome.position)}) +
                                              "\n"});
        } else {
            rows.push_back({outcome.line, Fill(skippedRecord, {std::to_string(outcome.line),
                                                               Shown(outcome.reason)}) +
                                              "\n"});
        }
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return a.line < b.line; });
    for (const Row& row : rows)
        out += row.text;
    // Each row stands for one record, so whatever was not added was skipped: 10 rows with 7 added
    // leave 3.
    const std::size_t skipped = rows.size() - added;
    out +=
        Fill(options.dryRun ? TranslatePlural("Would add %s person, skipped %s (dry run: nothing "
                                              "was changed)",
                                              "Would add %s people, skipped %s (dry run: "
                                              "nothing was changed)",
                                              added)
                            : TranslatePlural("Added %s person, skipped %s",
                                              "Added %s people, skipped %s", added),
             {std::to_string(added), std::to_string(skipped)}) +
        "\n";
}

} // namespace

void AddImportCommand(CLI::App& app, std::string& out) {
    // The parser writes into these options after this function has returned. The callback holds a
    // copy of the shared pointer, which keeps them alive until RunImport reads them; out is held
    // by reference and must outlive the parse.
    auto options = std::make_shared<ImportOptions>();
    CLI::App* command = app.add_subcommand(
        "import", _("Add the birthdays of a vCard, CSV, iCalendar or JSON file to the list"));
    command->footer(ListCommandFooter(
        _("The format comes from --format, else from the extension (.vcf, .csv, .ics, .json),\n"
          "else from the first line. vcf: each card's FN (or N) and BDAY (19930102,\n"
          "1993-01-02, with a time part; a birthday without a year, --0102, cannot be listed).\n"
          "csv (RFC 4180, commas, semicolons or tabs; UTF-8, or the set --charset names): a\n"
          "header row; the name and date columns are found by the headers of common exports in\n"
          "English, German, French, Spanish and Russian (Name; First, Middle and Last name,\n"
          "joined; Birthday, Date of birth; Birth Year, Birth Month and Birth Day, ...) or named\n"
          "with --name-column/--date-column (a header or a number from 1). Dates as YYYY-MM-DD,\n"
          "dotted day first (15.03.1990), slashed (03/15/1990) in the order --date-order gives,\n"
          "else the one a row of the file proves, else the short date format's; 0/0/00 and the\n"
          "like are no date. ics: yearly all-day events, SUMMARY as the name; a contacts\n"
          "server's birthday calendar by its own properties (the contact's name and birth year;\n"
          "anniversaries, deaths, cancelled events and unknown years skipped). json: what\n"
          "export --format json writes. Every record that is not added is\n"
          "shown with its line and reason; a person already listed (the same name without\n"
          "regard to case, the same date) is skipped. Dates are written as add writes them.\n"
          "All of it is added in one save, or nothing.\n"
          "\n"
          "Example:\n"
          "  keldora-cli import contacts.vcf --dry-run\n"
          "  keldora-cli import people.csv --name-column Nickname --date-column 3\n"
          "  keldora-cli import contacts.csv --charset WINDOWS-1252 --date-order dmy")));
    command->add_option("file", options->file, _("The file to import"))
        ->required()
        ->type_name("FILE");
    // Limiting the names here is what lets the last branch in RunImport take anything that is not
    // vcf, ics or csv as JSON.
    command
        ->add_option("--format", options->format,
                     _("The file's format, when its name does not tell"))
        ->check(CLI::IsMember({"vcf", "csv", "ics", "json"}));
    command
        ->add_option("--name-column", options->nameColumn,
                     _("csv: the column of the names, by its header or its number from 1"))
        ->type_name("COLUMN");
    command
        ->add_option("--date-column", options->dateColumn,
                     _("csv: the column of the birth dates, by its header or its number from 1"))
        ->type_name("COLUMN");
    command
        ->add_option("--charset", options->charset,
                     _("csv: the file's character set, when it is not UTF-8 (WINDOWS-1252, ...)"))
        ->type_name("CHARSET");
    command
        ->add_option("--date-order", options->dateOrder,
                     _("csv: the order of day, month and year in slashed dates"))
        ->check(CLI::IsMember({"dmy", "mdy", "ymd"}));
    command->add_flag("--dry-run", options->dryRun, _("Show what would be added; change nothing"));
    command->callback([options, &out] { RunImport(*options, out); });
}

} // namespace keldora::cli
