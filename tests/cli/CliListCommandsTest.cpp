// The commands that keep a list for years (check, remove, rename, redate, repair, import, export),
// each run on small lists in a fresh folder: output, errors, exit status and both list files
// afterwards, byte for byte; and every export format imported back into an empty folder.
#include "CliCase.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace keldora::test {
namespace {

using namespace std::string_literals;

// The C locale writes dates as mm/dd/yyyy.
const std::string Names = "Anna\r\nBoris\r\nClara\r\n";
// Pairs with Names by position alone: 03/01/1990 is Anna's at position 0, 03/01/1991 Boris's at 1,
// 11/20/1985 Clara's at 2. A case that puts a name or a date text in the middle of one file and
// not the other therefore shifts the partner of each later entry.
const std::string Dates = "03/01/1990\r\n03/01/1991\r\n11/20/1985\r\n";
// The clean list: many cases start from it, and several remove and repair cases must end in it
// byte for byte. The positions 0 to 2, the count of 3 and the date texts are spelled out in the
// expected messages, so a change here has to be carried into those strings too.
const Files Listed{Names, Dates};
// std::nullopt stands for a list file that is not there, which is not the same as an empty one:
// the imports that start from here have to create both files, and an import that adds nobody must
// leave both missing.
const Files NoFiles{std::nullopt, std::nullopt};
// An editor's blank lines at the end of both files.
const Files TrailingBlanks{Names + "\r\n\r\n", Dates + "\r\n"};
// Dora has no date text: every position after a lost line would be off.
const Files Unpaired{Names + "Dora\r\n", Dates};
const Files WithBom{"\xEF\xBB\xBF" + Names, Dates};
// The s suffix matters: it builds the string from the literal's full length, while a plain literal
// turned into std::string would end at the NUL and lose the bytes the cases are about. The NUL is
// at offset 8, the six bytes of "Anna\r\n" and then "Bo", which is the offset the messages name.
// Only two entries load from this file against three date texts.
const Files WithNul{"Anna\r\nBo\0ris\r\n"s, Dates};

// One of each problem check knows, in a list of seven names and six date texts.
const Files Troubled{"\xEF\xBB\xBF"
                     "Anna\r\n\r\nBo\tris\r\nANNA\r\nanna\r\nEve\r\nFuture\r\n",
                     "03/01/1990\r\n03/01/1991\r\n31.02.1989\r\n07/04/1970\r\n3/1/1990\r\n"
                     "01/01/2999\r\n"};

// Follows the specific message in the cases that exit with 2, where the arguments themselves are
// wrong. Failures of the work itself, such as an unknown name or a date that does not read, exit
// with 1 and go without it.
const std::string UsageHint = "Run with --help for more information.\n";

const std::string VCards =
    // vCard 3.0 as an address book writes it, with the date in its basic form.
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Dora Lind\r\nN:Lind;Dora;;;\r\nBDAY:19920715\r\n"
    "END:VCARD\r\n"
    // vCard 4.0: the date's type named, a time part, a group before the property.
    "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Emil\r\nitem1.BDAY;VALUE=DATE:1988-02-29T00:00:00Z\r\n"
    "END:VCARD\r\n"
    // A birthday without a year cannot be listed.
    "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Frida\r\nBDAY:--0102\r\nEND:VCARD\r\n"
    // Already listed: the same name (another case) and the same day.
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:BORIS\r\nBDAY:1991-03-01\r\nEND:VCARD\r\n";

const std::string Csv = "Full name,Email,Date of birth\r\n"
                        "\"Lind, Dora\",dora@example.org,1992-07-15\r\n"
                        "\"Emil \"\"Em\"\" Berg\",,2/29/1988\r\n"
                        "Frida,,someday\r\n"
                        "Gustav,,\r\n";

// The byte \xfc cannot stand alone in UTF-8, so without --charset the first record is skipped
// while Anna's is still added. It is byte 12 counted from 1: nine of "name,date", the line feed,
// the J, then this one; the ASCII case expects that number. The text must end in a line feed
// because another case appends a third record straight after it.
const std::string Latin1Csv = "name,date\nJ\xfcrgen,1990-03-01\nAnna,1990-03-01\n";
const std::string Calendar =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Example//Calendar//EN\r\n"
    "BEGIN:VEVENT\r\nUID:a1\r\nDTSTART;VALUE=DATE:19920715\r\nRRULE:FREQ=YEARLY\r\n"
    "SUMMARY:Dora\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:a2\r\nDTSTART:20240105T090000Z\r\nRRULE:FREQ=YEARLY\r\n"
    "SUMMARY:Standup\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:a3\r\nDTSTART;VALUE=DATE:19880229\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1\r\nSUMMARY:Emil\r\nEND:VEVENT\r\n"
    "END:VCALENDAR\r\n";

// The names left in name.txt when Dora and Emil are imported into a folder without lists. The CSV
// case with named columns and the calendar case both end here, though their sources write the
// people quite differently.
const std::string Imported = "Dora\r\nEmil\r\n";
// The imported dates as the C locale writes them: 1992-07-15 and 19920715 both end as 07/15/1992,
// so the list does not keep the spelling of the source. The people.csv case shares these texts,
// with longer names beside them.
const std::string ImportedDates = "07/15/1992\r\n02/29/1988\r\n";

// What export --format ics writes around its events (stamped as SOURCE_DATE_EPOCH says, below).
std::string ExportedCalendar(const std::string& events) {
    // Nothing is put between the parts, so the events passed in must end with their own CRLF, as
    // those of MarchFirstEvent do; otherwise END:VCALENDAR would run on from the last line.
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//keldora//keldora-cli//EN\r\n"
           "CALSCALE:GREGORIAN\r\n" +
           events + "END:VCALENDAR\r\n";
}

// The yearly event of someone born on 1 March 1990, the cases' usual day.
std::string MarchFirstEvent(const std::string& uidName, const std::string& summary) {
    // The UID name and the summary are separate because a repeat of the same person gets a suffix
    // in the UID alone: the Anna at position 2 has UID:19900301-Anna+2@keldora and still
    // SUMMARY:Anna. The plain yearly rule fits 1 March; the leap-day event has a longer rule and
    // is written out in its own case.
    return "BEGIN:VEVENT\r\nUID:19900301-" + uidName +
           "@keldora\r\nDTSTAMP:20260101T000000Z\r\n"
           "DTSTART;VALUE=DATE:19900301\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:" +
           summary + "\r\nTRANSP:TRANSPARENT\r\nEND:VEVENT\r\n";
}

// Each row gives the test name, the list files before, the arguments, the exit status, standard
// output and standard error; then, where needed, the list files afterwards, further files to put
// in the folder and files expected there at the end. Rows without an afterwards entry are those
// whose command must not change the lists: checks, exports, dry runs, refusals. Positions in the
// messages count from 0, lines of imported files from 1. The rows use the constants above while
// being initialised, one even dereferencing Troubled.names, so those constants must stay defined
// before this table.
const CliCase Cases[] = {
    // check
    {"check_clean_list",
     Listed,
     {"check"},
     0,
     "No problems: 3 people, each with a name and a date text that reads\n",
     ""},
    {"check_reports_every_problem_with_its_place",
     Troubled,
     {"check"},
     1,
     "name.txt: starts with a byte-order mark\n"
     "name.txt holds 7 entries and date.txt 6: position 6 has a name but no date text\n"
     "position 1: empty name\n"
     "position 2: the name 'Bo\\x09ris' holds a control character (0x09)\n"
     "position 2: the date text does not read: '31.02.1989' is not a valid date\n"
     "position 3: the name 'ANNA' stands at position 0 too: a lookup by name finds that one\n"
     "position 4: 'anna' with the same birth date as at position 0\n"
     "position 5: the birth date '01/01/2999' lies in the future\n",
     ""},
    {"check_json",
     Unpaired,
     {"check", "--json"},
     1,
     R"({"kind":"lengths_differ","file":null,"position":null,"first_position":null,)"
     R"("message":"name.txt holds 4 entries and date.txt 3: position 3 has a name but no date text"})"
     "\n",
     ""},
    {"check_bytes_after_a_nul",
     WithNul,
     {"check"},
     1,
     "name.txt: a NUL byte at offset 8: the bytes after it are not loaded, and no save may "
     "replace it\n"
     "name.txt holds 2 entries and date.txt 3: position 2 has a date text but no name\n",
     ""},
    {"check_without_a_file",
     {Names, std::nullopt},
     {"check"},
     1,
     "",
     "Cannot open file date.txt.\n"},

    // remove
    {"remove_by_name_any_case",
     Listed,
     {"remove", "BORIS"},
     0,
     "Removed 'Boris' with the date text '03/01/1991' from position 1\n",
     "",
     Files{"Anna\r\nClara\r\n", "03/01/1990\r\n11/20/1985\r\n"}},
    {"remove_by_position_a_later_namesake",
     {Names + "anna\r\n", Dates + "07/04/1970\r\n"},
     {"remove", "--position", "3"},
     0,
     "Removed 'anna' with the date text '07/04/1970' from position 3\n",
     "",
     Listed},
    {"remove_a_name_without_date_text",
     Unpaired,
     {"remove", "dora"},
     0,
     "Removed 'Dora', who had no date text, from position 3\n",
     "",
     Listed},
    {"remove_keeps_other_bytes",
     {"Anna\nBoris\r\n\xff\xfe\r\nlast", "03/01/1990\n03/01/1991\r\nx\r\n"},
     {"remove", "boris"},
     0,
     "Removed 'Boris' with the date text '03/01/1991' from position 1\n",
     "",
     Files{"Anna\r\n\xff\xfe\r\nlast\r\n", "03/01/1990\r\nx\r\n"}},
    {"remove_unknown_name", Listed, {"remove", "Zed"}, 1, "", "No person named Zed.\n"},
    {"remove_position_past_the_end",
     Listed,
     {"remove", "--position", "3"},
     1,
     "",
     "No person at position 3: name.txt holds 3 names.\n"},
    {"remove_needs_someone", Listed, {"remove"}, 2, "", "arguments: PERSON expected\n" + UsageHint},
    {"remove_not_both",
     Listed,
     {"remove", "Anna", "--position", "1"},
     2,
     "",
     "arguments: --position N expected\n" + UsageHint},
    {"remove_position_is_a_whole_number",
     Listed,
     {"remove", "--position", "-1"},
     2,
     "",
     "--position: N must be a whole number, 0 or more\n" + UsageHint},
    {"remove_never_saves_over_a_nul",
     WithNul,
     {"remove", "anna"},
     1,
     "",
     "Cannot save over name.txt: a NUL byte at offset 8 kept the rest of it from loading.\n"},

    // rename
    {"rename_by_name",
     Listed,
     {"rename", "clara", "Clara Schmidt"},
     0,
     "Renamed 'Clara' at position 2 to 'Clara Schmidt'\n",
     "",
     Files{"Anna\r\nBoris\r\nClara Schmidt\r\n", Dates}},
    {"rename_by_position_an_empty_name",
     {"Anna\r\n\r\nClara\r\n", Dates},
     {"rename", "--position", "1", "  Boris "},
     0,
     "Renamed '' at position 1 to '  Boris '\n",
     "",
     Files{"Anna\r\n  Boris \r\nClara\r\n", Dates}},
    {"rename_to_a_name_listed_earlier_says_so",
     Listed,
     {"rename", "clara", "ANNA"},
     0,
     "Renamed 'Clara' at position 2 to 'ANNA'\n"
     "Note: 'Anna' stands at position 0 too: a lookup by name finds that one\n",
     "",
     Files{"Anna\r\nBoris\r\nANNA\r\n", Dates}},
    {"rename_refuses_a_line_break",
     Listed,
     {"rename", "anna", "An\nna"},
     2,
     "",
     "NEW-NAME: a name cannot hold a line break\n" + UsageHint},
    {"rename_unknown_name", Listed, {"rename", "Zed", "Zoe"}, 1, "", "No person named Zed.\n"},
    {"rename_needs_the_new_name",
     Listed,
     {"rename", "anna"},
     2,
     "",
     "arguments: PERSON and NEW-NAME expected\n" + UsageHint},

    // redate
    {"redate_iso_date_needs_two_digit_month_and_day",
     Listed,
     {"redate", "boris", "1991-3-2"},
     1,
     "",
     "'1991-3-2' is not a valid date.\n"},
    {"redate_iso_date",
     Listed,
     {"redate", "boris", "1991-03-02"},
     0,
     "Changed the date text of 'Boris' at position 1 from '03/01/1991' to '03/02/1991'\n",
     "",
     Files{Names, "03/01/1990\r\n03/02/1991\r\n11/20/1985\r\n"}},
    {"redate_short_date_with_two_digit_year",
     Listed,
     {"redate", "--position", "2", "11/21/85"},
     0,
     "Changed the date text of 'Clara' at position 2 from '11/20/1985' to '11/21/1985'\n",
     "",
     Files{Names, "03/01/1990\r\n03/01/1991\r\n11/21/1985\r\n"}},
    {"redate_a_date_that_does_not_read",
     Troubled,
     {"redate", "--position", "2", "1989-02-28"},
     0,
     "Changed the date text of 'Bo\\x09ris' at position 2 from '31.02.1989' to '02/28/1989'\n",
     "",
     Files{*Troubled.names, "03/01/1990\r\n03/01/1991\r\n02/28/1989\r\n07/04/1970\r\n"
                            "3/1/1990\r\n01/01/2999\r\n"}},
    {"redate_bad_date",
     Listed,
     {"redate", "anna", "31/02/1990"},
     1,
     "",
     "'31/02/1990' is not a valid date.\n"},
    {"redate_past_the_date_list",
     Unpaired,
     {"redate", "dora", "1992-07-15"},
     1,
     "",
     "No date text at position 3: date.txt holds 3 entries, so a date there would stand beside "
     "another name (see repair)\n"},

    // repair
    {"repair_drops_trailing_blank_lines",
     TrailingBlanks,
     {"repair"},
     0,
     "Dropped 2 empty lines at the end (positions 3 to 4)\n",
     "",
     Listed},
    {"repair_dry_run_changes_nothing",
     TrailingBlanks,
     {"repair", "--dry-run"},
     0,
     "Dropped 2 empty lines at the end (positions 3 to 4)\nDry run: nothing was changed\n",
     ""},
    {"repair_strips_a_byte_order_mark",
     WithBom,
     {"repair"},
     0,
     "name.txt: dropped the byte-order mark\n",
     "",
     Listed},
    {"repair_nothing_to_do", Listed, {"repair"}, 0, "Nothing to repair\n", ""},
    {"repair_shows_where_the_lists_part_and_waits",
     {Names + "Dora\r\nEmil\r\n", Dates},
     {"repair"},
     1,
     "name.txt holds 5 entries and date.txt 3; they part at position 3:\n"
     "Position  Name   Date text\n"
     "       0  Anna   03/01/1990\n"
     "       1  Boris  03/01/1991\n"
     "       2  Clara  11/20/1985\n"
     "       3  Dora   (none)\n"
     "       4  Emil   (none)\n"
     "Nothing was changed: every later name would stand against the wrong date\n"
     "if the wrong entry went. Mend the place where they part (remove, rename,\n"
     "redate, or an editor), or drop the entries that have no partner with\n"
     "--drop-unpaired.\n",
     ""},
    {"repair_drop_unpaired_names_each",
     {Names + "Dora\r\n\r\n", Dates},
     {"repair", "--drop-unpaired"},
     0,
     "Dropped 1 empty line at the end (position 4)\n"
     "name.txt holds 4 entries and date.txt 3; they part at position 3:\n"
     "Position  Name   Date text\n"
     "       0  Anna   03/01/1990\n"
     "       1  Boris  03/01/1991\n"
     "       2  Clara  11/20/1985\n"
     "       3  Dora   (none)\n"
     "Dropped the name 'Dora' at position 3 of name.txt, which had no date text\n",
     "",
     Listed},
    {"repair_refuses_a_file_with_a_nul",
     WithNul,
     {"repair"},
     1,
     "",
     "name.txt holds a NUL byte at offset 8: the bytes after it are not loaded, so no save may "
     "replace the file; mend it by hand (it may be UTF-16: convert it)\n"},
    {"repair_from_a_charset_the_locale_cannot_hold",
     {"\xC8\xE2\xE0\xED\r\n", "03/01/1990\r\n"},
     {"repair", "--from-charset", "CP1251"},
     1,
     "",
     "The locale's character set is ASCII, which holds none of the letters of CP1251: run with "
     "the locale the list is for (LC_ALL=ru_RU.UTF-8, ...)\n"},

    // import
    {"import_vcard",
     Listed,
     {"import", "contacts.vcf"},
     0,
     "Added 'Dora Lind' with the date text '07/15/1992' at position 3\n"
     "Added 'Emil' with the date text '02/29/1988' at position 4\n"
     "Skipped line 12: 'Frida': a birthday without a year ('--0102') cannot be listed\n"
     "Skipped line 17: 'BORIS' born 1991-03-01 is listed already at position 1\n"
     "Added 2 people, skipped 2\n",
     "",
     Files{Names + "Dora Lind\r\nEmil\r\n", Dates + "07/15/1992\r\n02/29/1988\r\n"},
     {{"contacts.vcf", VCards}}},
    {"import_dry_run_changes_nothing",
     Listed,
     {"import", "contacts.vcf", "--dry-run"},
     0,
     "Would add 'Dora Lind' with the date text '07/15/1992' at position 3\n"
     "Would add 'Emil' with the date text '02/29/1988' at position 4\n"
     "Skipped line 12: 'Frida': a birthday without a year ('--0102') cannot be listed\n"
     "Skipped line 17: 'BORIS' born 1991-03-01 is listed already at position 1\n"
     "Would add 2 people, skipped 2 (dry run: nothing was changed)\n",
     "",
     std::nullopt,
     {{"contacts.vcf", VCards}}},
    {"import_csv_finds_its_columns",
     NoFiles,
     {"import", "people.csv"},
     0,
     "Added 'Lind, Dora' with the date text '07/15/1992' at position 0\n"
     "Added 'Emil \"Em\" Berg' with the date text '02/29/1988' at position 1\n"
     "Skipped line 4: 'Frida': 'someday' is not a valid date\n"
     "Skipped line 5: 'Gustav' has no birth date\n"
     "Added 2 people, skipped 2\n",
     "",
     Files{"Lind, Dora\r\nEmil \"Em\" Berg\r\n", ImportedDates},
     {{"people.csv", Csv}}},
    {"import_csv_columns_named",
     NoFiles,
     {"import", "x.txt", "--format", "csv", "--name-column", "2", "--date-column", "when"},
     0,
     "Added 'Dora' with the date text '07/15/1992' at position 0\n"
     "Added 'Emil' with the date text '02/29/1988' at position 1\n"
     "Added 2 people, skipped 0\n",
     "",
     Files{Imported, ImportedDates},
     {{"x.txt", "id,nick,when\n1,Dora,1992-07-15\n2,Emil,19880229\n"}}},
    {"import_csv_column_not_in_the_header",
     Listed,
     {"import", "people.csv", "--date-column", "Born"},
     1,
     "",
     "The header has no date column 'Born'\n",
     std::nullopt,
     {{"people.csv", Csv}}},
    {"import_icalendar_yearly_all_day_events",
     NoFiles,
     {"import", "birthdays.ics"},
     0,
     "Added 'Dora' with the date text '07/15/1992' at position 0\n"
     "Skipped line 10: 'Standup' is not an all-day event\n"
     "Added 'Emil' with the date text '02/29/1988' at position 1\n"
     "Added 2 people, skipped 1\n",
     "",
     Files{Imported, ImportedDates},
     {{"birthdays.ics", Calendar}}},
    {"import_into_lists_that_part_adds_nothing",
     Unpaired,
     {"import", "birthdays.ics"},
     1,
     "",
     "name.txt holds 4 entries and date.txt 3: the new people would stand against the wrong "
     "dates; mend the lists first (check, repair)\n",
     std::nullopt,
     {{"birthdays.ics", Calendar}}},
    {"import_skips_a_name_that_is_not_utf8",
     NoFiles,
     {"import", "latin1.csv"},
     0,
     "Skipped line 2: 'J\xfcrgen': the name is not UTF-8; import the file with --charset and its "
     "character set (--charset WINDOWS-1252, ...), or save it as UTF-8\n"
     "Added 'Anna' with the date text '03/01/1990' at position 0\n"
     "Added 1 person, skipped 1\n",
     "",
     Files{"Anna\r\n", "03/01/1990\r\n"},
     {{"latin1.csv", Latin1Csv}}},
    // A spreadsheet's semicolons in Windows-1252, its slashed dates day first.
    {"import_csv_in_the_charset_named",
     NoFiles,
     {"import", "latin1.csv", "--charset", "WINDOWS-1252", "--date-order", "dmy"},
     0,
     "Added 'J\xc3\xbcrgen' with the date text '03/01/1990' at position 0\n"
     "Added 'Anna' with the date text '03/01/1990' at position 1\n"
     "Added '\xc5\xa0\xc3\xa1rka Nov\xc3\xa1"
     "kov\xc3\xa1' with the date text '04/03/1991' at "
     "position 2\n"
     "Added 3 people, skipped 0\n",
     "",
     Files{"J\xc3\xbcrgen\r\nAnna\r\n\xc5\xa0\xc3\xa1rka Nov\xc3\xa1"
           "kov\xc3\xa1\r\n",
           "03/01/1990\r\n03/01/1990\r\n04/03/1991\r\n"},
     {{"latin1.csv", Latin1Csv + "\x8a\xe1rka Nov\xe1kov\xe1,03/04/1991\n"}}},
    {"import_charset_that_does_not_decode_the_file",
     Listed,
     {"import", "latin1.csv", "--charset", "ASCII"},
     1,
     "",
     "latin1.csv is not ASCII: byte 12 does not decode.\n",
     std::nullopt,
     {{"latin1.csv", Latin1Csv}}},
    {"import_charset_unknown",
     Listed,
     {"import", "latin1.csv", "--charset", "NO-SUCH-SET"},
     1,
     "",
     "Unknown character set NO-SUCH-SET.\n",
     std::nullopt,
     {{"latin1.csv", Latin1Csv}}},
    {"import_charset_that_is_not_ascii_compatible",
     Listed,
     {"import", "latin1.csv", "--charset", "UTF-16LE"},
     1,
     "",
     "The character set UTF-16LE is not ASCII-compatible: line ends, digits and ASCII letters "
     "would not stay as they are.\n",
     std::nullopt,
     {{"latin1.csv", Latin1Csv}}},
    {"import_charset_is_for_csv",
     Listed,
     {"import", "contacts.vcf", "--charset", "WINDOWS-1252"},
     1,
     "",
     "--charset is for CSV files; contacts.vcf is read as vcf.\n",
     std::nullopt,
     {{"contacts.vcf", VCards}}},
    // Adding nobody writes nothing: no empty lists where there were none.
    {"import_that_adds_nobody_starts_no_list",
     NoFiles,
     {"import", "nobody.csv"},
     0,
     "Skipped line 2: 'Frida' has no birth date\n"
     "Added 0 people, skipped 1\n",
     "",
     std::nullopt,
     {{"nobody.csv", "name,birthday\nFrida,\n"}}},
    {"import_missing_file",
     Listed,
     {"import", "nothing.vcf"},
     1,
     "",
     "Cannot open file nothing.vcf.\n"},
    {"import_format_unknown",
     Listed,
     {"import", "notes.txt"},
     1,
     "",
     "Cannot tell the format of notes.txt: name it with --format (vcf, csv, ics or json)\n",
     std::nullopt,
     {{"notes.txt", "Dora 1992-07-15\n"}}},

    // export
    {"export_csv",
     {Names, "03/01/1990\r\n03/01/1991\r\n31.02.1989\r\n"},
     {"export", "--format", "csv"},
     1,
     "name,date\r\nAnna,1990-03-01\r\nBoris,1991-03-01\r\nClara,\r\n",
     "Exported without a birth date: position 2 'Clara': '31.02.1989' is not a valid date\n"
     "1 entry could not be exported whole.\n"},
    {"export_leaves_out_a_name_that_is_not_utf8",
     {"Anna\r\nJ\xfcrgen\r\n", "03/01/1990\r\n03/01/1991\r\n"},
     {"export", "--format", "json"},
     1,
     "[\n"
     R"({"name":"Anna","date":"1990-03-01","date_text":"03/01/1990"})"
     "\n]\n",
     "Not exported: position 1 'J\xfcrgen': the name is not UTF-8; run in the list's locale, or "
     "convert the list with repair --from-charset\n"
     "1 entry could not be exported whole.\n"},
    {"export_json",
     {"Anna\r\n\"Bo\" B\r\n", "03/01/1990\r\n03/01/1991\r\n"},
     {"export", "--format", "json"},
     0,
     "[\n"
     R"({"name":"Anna","date":"1990-03-01","date_text":"03/01/1990"},)"
     "\n"
     R"({"name":"\"Bo\" B","date":"1991-03-01","date_text":"03/01/1991"})"
     "\n]\n",
     ""},
    {"export_vcard_to_a_file",
     {"Anna, B\r\n", "03/01/1990\r\n"},
     {"export", "--format", "vcf", "-o", "out.vcf"},
     0,
     "Exported 1 of 1 people to out.vcf\n",
     "",
     std::nullopt,
     {},
     {{"out.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Anna\\, B\r\nN:;Anna\\, B;;;\r\n"
                  "BDAY:1990-03-01\r\nEND:VCARD\r\n"}}},
    {"export_icalendar_yearly_events",
     {"Anna\r\nLeap\r\n", "03/01/1990\r\n02/29/1988\r\n"},
     {"export", "--format", "ics"},
     0,
     ExportedCalendar(MarchFirstEvent("Anna", "Anna") +
                      "BEGIN:VEVENT\r\nUID:19880229-Leap@keldora\r\nDTSTAMP:20260101T000000Z\r\n"
                      "DTSTART;VALUE=DATE:19880229\r\nRRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1\r\n"
                      "SUMMARY:Leap\r\nTRANSP:TRANSPARENT\r\nEND:VEVENT\r\n"),
     ""},
    {"export_icalendar_a_person_listed_again_has_a_uid_of_their_own",
     {"Anna\r\nBoris\r\nAnna\r\n", "03/01/1990\r\n03/01/1990\r\n03/01/1990\r\n"},
     {"export", "--format", "ics"},
     0,
     ExportedCalendar(MarchFirstEvent("Anna", "Anna") + MarchFirstEvent("Boris", "Boris") +
                      MarchFirstEvent("Anna+2", "Anna")),
     ""},
    {"export_icalendar_the_same_day_written_otherwise_is_the_same_person",
     {"Anna\r\nAnna\r\n", "3/1/1990\r\n03/01/1990\r\n"},
     {"export", "--format", "ics"},
     0,
     ExportedCalendar(MarchFirstEvent("Anna", "Anna") + MarchFirstEvent("Anna+2", "Anna")),
     ""},
    // The second J\xfcrgen is a repeat too, and is left out: the repeats after it keep their own
    // UIDs.
    {"export_icalendar_a_repeat_left_out_leaves_the_later_ones_their_uids",
     {"J\xfcrgen\r\nJ\xfcrgen\r\nAnna\r\nAnna\r\n",
      "03/01/1990\r\n03/01/1990\r\n03/01/1990\r\n03/01/1990\r\n"},
     {"export", "--format", "ics"},
     1,
     ExportedCalendar(MarchFirstEvent("Anna", "Anna") + MarchFirstEvent("Anna+2", "Anna")),
     "Not exported: position 0 'J\xfcrgen': the name is not UTF-8; run in the list's locale, or "
     "convert the list with repair --from-charset\n"
     "Not exported: position 1 'J\xfcrgen': the name is not UTF-8; run in the list's locale, or "
     "convert the list with repair --from-charset\n"
     "2 entries could not be exported whole.\n"},
    {"export_never_over_a_list_file",
     Listed,
     {"export", "--format", "csv", "-o", "./name.txt"},
     1,
     "",
     "Refusing to export over the list file name.txt.\n"},
    {"export_needs_a_format", Listed, {"export"}, 2, "", "--format is required\n" + UsageHint},
};

// Has no members because a case carries all its own state in its CliCase; the class serves to tie
// that parameter type to the test and the instantiation below.
class CliListCommandsTest : public testing::TestWithParam<CliCase> {};

// Runs once for each row of Cases. The variable has to be set before the command is run, and the
// last argument of setenv makes it replace a value already in the environment; otherwise the
// DTSTAMP lines would not match the 20260101T000000Z in the expected calendars. It stays set for
// later tests in the same process, which do not compare time stamps.
TEST_P(CliListCommandsTest, OutputStatusAndFiles) {
    // Calendar exports stamp their events with this time (2026-01-01 00:00 UTC) instead of now.
    ::setenv("SOURCE_DATE_EPOCH", "1767225600", 1);
    CheckCliCase(GetParam());
}

// ValuesIn takes the whole array, so a new row in Cases becomes a test with no further
// registration.
INSTANTIATE_TEST_SUITE_P(ListCommands, CliListCommandsTest, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<CliCase>& param) {
                             // The row's name becomes the end of the test's name, as in
                             // ListCommands/CliListCommandsTest.OutputStatusAndFiles/check_clean_list.
                             // GoogleTest therefore needs it to be unique among the rows and made
                             // of ASCII letters, digits and underscores.
                             return param.param.name;
                         });

// A list brought from a system whose lists are CP1251, where a UTF-8 name was added since.
class CliCharsetTest : public testing::Test {
protected:
    // The date texts are the C locale's mm/dd/yyyy although the runs are Russian. That does not
    // matter here: the tests compare date.txt as bytes, to see that converting names leaves it
    // alone.
    void SetUp() override {
        folder.Put("name.txt", Cp1251Names);
        folder.Put("date.txt", Dates);
    }
    // The bytes at position 0 are not valid UTF-8, since \xC8 would need a continuation byte after
    // it and \xE2 is none, so they must be converted. Those at position 2 are well-formed UTF-8,
    // yet CP1251 could decode them as well; converting them would garble a name that is already
    // right. Anna is ASCII and reads the same in both sets.
    const std::string Cp1251Names = "\xC8\xE2\xE0\xED\r\nAnna\r\n\xD0\xBE\xD0\xBC\r\n";
    // Repair needs a locale whose character set can hold the converted letters. In the C locale
    // the same option is refused, as repair_from_a_charset_the_locale_cannot_hold shows.
    const CliRunOptions russian{"ru_RU.UTF-8", ""};
    // GoogleTest builds a new fixture object for each test, so each gets its own folder, and a
    // conversion done in one test is not seen by the other.
    TempFolder folder;
};

// The dry run has to come first, on the same folder: once the real run has converted the names,
// there would be no CP1251 left to report on.
TEST_F(CliCharsetTest, RepairConvertsFromTheNamedCharsetAndKeepsUtf8) {
    const CliResult dryRun =
        RunCli(folder.Path(), {"repair", "--from-charset", "CP1251", "--dry-run"}, russian);
    // Standard error is added to the failure message, since it tells why a run failed where the
    // status alone would not. EXPECT lets the remaining comparisons run as well.
    EXPECT_EQ(dryRun.exitStatus, 0) << dryRun.err;
    // In the language of the locale: Russian.
    const std::string said =
        "name.txt, \xD0\xBF\xD0\xBE\xD0\xB7\xD0\xB8\xD1\x86\xD0\xB8\xD1\x8F 0: "
        "\xC2\xAB\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\xC2\xBB "
        "\xD0\xBF\xD1\x80\xD0\xB5\xD0\xBE\xD0\xB1\xD1\x80\xD0\xB0\xD0\xB7\xD0\xBE\xD0\xB2\xD0\xB0"
        "\xD0\xBD\xD0\xBE \xD0\xB8\xD0\xB7 CP1251\n"
        "name.txt, \xD0\xBF\xD0\xBE\xD0\xB7\xD0\xB8\xD1\x86\xD0\xB8\xD1\x8F 2: "
        "\xC2\xAB\xD0\xBE\xD0\xBC\xC2\xBB \xD1\x83\xD0\xB6\xD0\xB5 \xD0\xB2 UTF-8 \xD0\xB8 "
        "\xD0\xBE\xD1\x81\xD1\x82\xD0\xB0\xD1\x91\xD1\x82\xD1\x81\xD1\x8F \xD0\xBA\xD0\xB0\xD0\xBA "
        "\xD0\xB5\xD1\x81\xD1\x82\xD1\x8C\n";
    // One line for position 0, which is converted, and one for position 2, which is kept; position
    // 1 is plain ASCII and gets none. The dry-run notice must follow the same report rather than
    // replace it, hence the concatenation.
    EXPECT_EQ(dryRun.out, said +
                              "\xD0\x9F\xD1\x80\xD0\xBE\xD0\xB1\xD0\xBD\xD1\x8B\xD0\xB9 "
                              "\xD0\xB7\xD0\xB0\xD0\xBF\xD1\x83\xD1\x81\xD0\xBA: "
                              "\xD0\xBD\xD0\xB8\xD1\x87\xD0\xB5\xD0\xB3\xD0\xBE \xD0\xBD\xD0\xB5 "
                              "\xD0\xB8\xD0\xB7\xD0\xBC\xD0\xB5\xD0\xBD\xD0\xB5\xD0\xBD\xD0\xBE\n");
    // The report speaks of a conversion, so this checks that the dry run really left the CP1251
    // bytes on disk. The real run below also depends on it.
    EXPECT_EQ(folder.Get("name.txt"), Cp1251Names);

    // The name of the set is in lower case this time, to show that its spelling may differ in case
    // from the CP1251 used above.
    const CliResult result = RunCli(folder.Path(), {"repair", "--from-charset", "cp1251"}, russian);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    // Position 0 grows from four bytes to eight, two for each Cyrillic letter, and equals the name
    // shown in the dry run's report. Position 2 keeps its bytes exactly; a second encoding would
    // have made it longer.
    EXPECT_EQ(folder.Get("name.txt"), "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\r\nAnna\r\n"
                                      "\xD0\xBE\xD0\xBC\r\n");
    // Only names are converted: the digits, slashes and line ends of the date texts are ASCII and
    // stay as they were.
    EXPECT_EQ(folder.Get("date.txt"), Dates);
}

// The counterpart of import_charset_unknown in the table, here for repair and in Russian. The name
// of the set is checked before anything is saved, so the mixed list has to survive the failed run.
TEST_F(CliCharsetTest, UnknownCharsetChangesNothing) {
    const CliResult result =
        RunCli(folder.Path(), {"repair", "--from-charset", "NO-SUCH-SET"}, russian);
    // Exit status 1 and not 2: the command line is well formed, and it is the work that cannot be
    // done.
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(
        result.err,
        "\xD0\x9D\xD0\xB5\xD0\xB8\xD0\xB7\xD0\xB2\xD0\xB5\xD1\x81\xD1\x82\xD0\xBD\xD0\xB0\xD1\x8F "
        "\xD0\xBA\xD0\xBE\xD0\xB4\xD0\xB8\xD1\x80\xD0\xBE\xD0\xB2\xD0\xBA\xD0\xB0 NO-SUCH-SET.\n");
    // Compares the raw bytes, so a partial conversion or a rewrite in another form would show.
    EXPECT_EQ(folder.Get("name.txt"), Cp1251Names);
}

// In an 8-bit locale, names are converted between the list's set and the UTF-8 of the files.
TEST(CliCp1251Test, ImportAndExportConvertNamesAndRefuseWhatTheSetCannotHold) {
    // Both the list files and the messages are in CP1251 in this test, while vCard and CSV files
    // carry UTF-8. Names therefore cross between the two sets in each direction, first on import
    // and then on export.
    const CliRunOptions cp1251{"ru_RU.CP1251", ""};
    TempFolder folder;
    folder.Put("name.txt", "\xC8\xE2\xE0\xED\r\n"); // Иван
    // Day first in this locale, so this is 1 February. The export below expects 1970-02-01; read
    // month first, it would come out as 1970-01-02.
    folder.Put("date.txt", "01.02.1970\r\n");
    // Пётр, and a name that CP1251 has no letters for.
    folder.Put("cards.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:\xD0\x9F\xD1\x91\xD1\x82\xD1\x80\r\n"
                            "BDAY:1985-11-20\r\nEND:VCARD\r\n"
                            "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:\xE6\x9D\x8E\r\nBDAY:1990-01-01\r\n"
                            "END:VCARD\r\n");
    const CliResult imported = RunCli(folder.Path(), {"import", "cards.vcf"}, cp1251);
    // A skipped person does not make the import fail: the status is 0 although one of the two
    // cards was left out.
    EXPECT_EQ(imported.exitStatus, 0) << imported.err;
    // The messages in Russian, in the locale's character set.
    EXPECT_EQ(imported.out, "\xC4\xEE\xE1\xE0\xE2\xEB\xE5\xED(\xE0) \xAB\xCF\xB8\xF2\xF0\xBB \xF1 "
                            "\xE4\xE0\xF2\xEE\xE9 \xAB"
                            "20.11.1985\xBB \xE2 \xEF\xEE\xE7\xE8\xF6\xE8\xFE 1\n"
                            "\xCF\xF0\xEE\xEF\xF3\xF9\xE5\xED\xE0 \xF1\xF2\xF0\xEE\xEA\xE0 6: "
                            "'\xE6\x9D\x8E': \xD2\xE5\xEA\xF1\xF2 \xED\xE5\xEB\xFC\xE7\xFF "
                            "\xEF\xF0\xE5\xEE\xE1\xF0\xE0\xE7\xEE\xE2\xE0\xF2\xFC \xE8\xE7 UTF-8 "
                            "\xE2 CP1251 \xE2 \xE1\xE0\xE9\xF2\xE5 1\n"
                            "\xC4\xEE\xE1\xE0\xE2\xEB\xE5\xED 1 \xF7\xE5\xEB\xEE\xE2\xE5\xEA, "
                            "\xEF\xF0\xEE\xEF\xF3\xF9\xE5\xED\xEE: 1\n");
    // The added name takes four bytes here, one for each letter, against eight in the card. The
    // name already listed keeps its bytes, and the one that was skipped leaves no empty line
    // behind.
    EXPECT_EQ(folder.Get("name.txt"), "\xC8\xE2\xE0\xED\r\n\xCF\xB8\xF2\xF0\r\n");
    // The ISO date of the card is written as the locale writes dates, 1985-11-20 becoming
    // 20.11.1985. There is one new date text for the one new name, which keeps the two files in
    // step.
    EXPECT_EQ(folder.Get("date.txt"), "01.02.1970\r\n20.11.1985\r\n");

    // Runs after the import on purpose, so that it exports one name that was in the list from the
    // start and one that came through the conversion.
    const CliResult exported = RunCli(folder.Path(), {"export", "--format", "csv"}, cp1251);
    EXPECT_EQ(exported.exitStatus, 0) << exported.err;
    // Here standard output is the exported data and not messages, so the names are UTF-8 even
    // though the locale is CP1251. Dates leave in ISO form, whatever the order in date.txt.
    EXPECT_EQ(exported.out, "name,date\r\n\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD,1970-02-01\r\n"
                            "\xD0\x9F\xD1\x91\xD1\x82\xD1\x80,1985-11-20\r\n");
}

// Names that each format must quote or escape, a leap day, and bytes beyond ASCII.
const Files RoundTripLists{
    "Anna\r\nBerg, Boris\r\n\"Cla\"ra; x\\y\r\nJ\xc3\xbcrgen M\xc3\xbcller-L\xc3\xbc"
    "denscheid von und zu Gro\xc3\x9f-Hohenlinden am See\r\nLeap\r\n",
    "03/01/1990\r\n03/01/1991\r\n11/20/1985\r\n01/31/1901\r\n02/29/1988\r\n"};

// The parameter is the name of a format as --format takes it, and it serves as the file extension
// as well.
class CliRoundTripTest : public testing::TestWithParam<std::string> {};

// Sends the lists through one format into a second folder and asks for the same bytes back, which
// covers quoting, escaping, the order of the entries and the rewriting of dates in one go.
TEST_P(CliRoundTripTest, ExportImportsBackToTheSameLists) {
    const std::string& format = GetParam();
    // The extension matters: the import below gives no --format, so the format has to be told from
    // the file name, people.csv for csv. A name such as notes.txt would be refused.
    const std::string file = "people." + format;
    // The locale has to hold the non-ASCII names as UTF-8 and also write dates as mm/dd/yyyy, as
    // RoundTripLists does. With ru_RU the imported dates would come back as dd.mm.yyyy and the
    // comparison would fail.
    const CliRunOptions utf8{"en_US.UTF-8", ""};
    TempFolder from;
    from.Put("name.txt", RoundTripLists.names);
    from.Put("date.txt", RoundTripLists.dates);
    const CliResult exported =
        RunCli(from.Path(), {"export", "--format", format, "-o", file}, utf8);
    // ASSERT and not EXPECT: without an exported file there is nothing to carry over, and the
    // later failures would only hide this one.
    ASSERT_EQ(exported.exitStatus, 0) << exported.err;

    // A second, empty folder, so that the import must create both lists itself and cannot pass by
    // finding the originals.
    TempFolder to;
    // The exported file is all that passes from one folder to the other; whatever a format fails
    // to carry is missing from the comparison below.
    to.Put(file, from.Get(file));
    const CliResult imported = RunCli(to.Path(), {"import", file}, utf8);
    ASSERT_EQ(imported.exitStatus, 0) << imported.err;
    // Holds only if each special character is undone exactly as it was written, such as the comma
    // in "Berg, Boris" or the quotes, semicolon and backslash in the third name.
    EXPECT_EQ(to.Get("name.txt"), RoundTripLists.names);
    // The leap day is the delicate one: in a calendar it is exported with the rule for the last
    // day of February, and must still return as 02/29/1988.
    EXPECT_EQ(to.Get("date.txt"), RoundTripLists.dates);

    // And a second import of the same file finds everyone listed already.
    const CliResult again = RunCli(to.Path(), {"import", file}, utf8);
    // Finding everyone listed already is a success with nothing to do, not an error.
    EXPECT_EQ(again.exitStatus, 0) << again.err;
    // Only the end is compared, because the lines for the single people skipped come before it.
    // The 5 is the number of names in RoundTripLists and has to change with it.
    EXPECT_TRUE(again.out.ends_with("Added 0 people, skipped 5\n")) << again.out;
    // Repeats added at the end would show here as a longer file, even if the summary claimed that
    // nobody was added.
    EXPECT_EQ(to.Get("name.txt"), RoundTripLists.names);
}

// With no name generator, GoogleTest numbers the tests in this order: /0 is csv, /1 json, /2 vcf
// and /3 ics. A new export format that import can read belongs in this list too.
INSTANTIATE_TEST_SUITE_P(Formats, CliRoundTripTest, testing::Values("csv", "json", "vcf", "ics"));

} // namespace
} // namespace keldora::test
