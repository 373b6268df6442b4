// repair: the mends of the lists that need no guessing, and the ones the user names.
#include "Charset.h"
#include "Commands.h"
#include "Help.h"
#include "ListAccess.h"
#include "ListChanges.h"
#include "SafeText.h"
#include "Table.h"
#include "Translate.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace keldora::cli {

namespace {

// Mends the two lists in a fixed order: byte-order marks, character set, empty lines at the end,
// then entries without a partner. The parsed options steer one pass over the lists, which gathers
// its report in a string and ends by exception when there is nothing to do or the user must
// decide. A dry run makes that pass on a copy, a real one inside ChangeLists. The runner turns
// either exception into output, so the report is shown even when the command fails.
struct RepairOptions {
    bool dropUnpaired = false;
    bool dryRun = false;
    std::string fromCharset;
};

// Nothing to mend: the files are not saved at all.
struct NothingChanged {};

// Picks the file by the same flag that the loops and the changed entries carry: true for the name
// list, false for the date list.
const char* FileOf(bool isName) {
    return isName ? NameFileName : DateFileName;
}

// The pairs on both sides of the first position that one list has and the other has not.
void ShowWhereTheyPart(const PeopleLists& lists, std::string& said) {
    const std::size_t names = lists.nameList.size();
    const std::size_t dates = lists.dateList.size();
    // The shorter length is also the first position without a pair: 5 names and 4 dates part at
    // position 4.
    const std::size_t parted = std::min(names, dates);
    said += Fill(_("%s holds %s entries and %s %s; they part at position %s:"),
                 {NameFileName, std::to_string(names), DateFileName, std::to_string(dates),
                  std::to_string(parted)}) +
            "\n";
    // Tested before subtracting, as an unsigned 2 - 3 would wrap to a huge position.
    const std::size_t from = parted >= 3 ? parted - 3 : 0;
    // Up to three rows before the parting and three from it on, cut at the longer list's end. With
    // 5 names and 4 dates that is positions 1 to 4, the last with no date.
    const std::size_t to = std::min(std::max(names, dates), parted + 3);
    std::vector<std::vector<std::string>> rows;
    for (std::size_t position = from; position < to; ++position)
        rows.push_back({std::to_string(position),
                        position < names ? std::string(lists.nameList[position]) : _("(none)"),
                        position < dates ? std::string(lists.dateList[position]) : _("(none)")});
    WriteTable({{_("Position"), Align::Right}, {_("Name")}, {_("Date text")}}, rows, said);
}

// The mends on lists as they stand; what was done is told in said. Throws NothingChanged when
// there is nothing to do, ShownFailure when the lists part and the user did not say how to mend.
void Mend(PeopleLists& lists, const RepairOptions& options, std::string& said) {
    // The report starts afresh here, so text left in the string by an earlier pass is not
    // repeated.
    said.clear();
    bool changed = false;
    for (const bool isName : {true, false}) {
        // The marks are read for the report before DropByteOrderMarks is called below.
        if (!(isName ? lists.NameFileState() : lists.DateFileState()).byteOrderMark)
            continue;
        said += Fill(_("%s: dropped the byte-order mark"), {FileOf(isName)}) + "\n";
        changed = true;
    }
    lists.DropByteOrderMarks();
    if (!options.fromCharset.empty()) {
        const std::string to = LocaleCharset();
        const CharsetChange change = ConvertListsCharset(lists, options.fromCharset, to);
        // The old bytes would show garbled in the locale: the new text is what the user reads.
        for (const ConvertedEntry& entry : change.converted)
            said += Fill(_("%s position %s: '%s' converted from %s"),
                         {FileOf(entry.isName), std::to_string(entry.position), Shown(entry.after),
                          SafeDisplayText(options.fromCharset)}) +
                    "\n";
        // These are reported but do not count as a change: a run that finds nothing else to mend
        // still ends in NothingChanged.
        for (const ConvertedEntry& entry : change.keptAsUtf8)
            said +=
                Fill(_("%s position %s: '%s' is UTF-8 already and stays as it is"),
                     {FileOf(entry.isName), std::to_string(entry.position), Shown(entry.before)}) +
                "\n";
        if (change.converted.empty())
            said += Fill(_("No entry changes from %s to %s"),
                         {SafeDisplayText(options.fromCharset), to}) +
                    "\n";
        changed = changed || !change.converted.empty();
    }
    // Taken before the drop, since the reported positions are those the user sees in the files. If
    // the longer list has 6 entries and 2 are dropped, the first is 6 - 2 = 4 and the last 6 - 1 =
    // 5.
    const std::size_t before = std::max(lists.nameList.size(), lists.dateList.size());
    if (const std::size_t dropped = DropEmptyTrailingLines(lists); dropped > 0) {
        const std::size_t first = before - dropped;
        said +=
            (dropped == 1
                 ? Fill(_("Dropped 1 empty line at the end (position %s)"), {std::to_string(first)})
                 : Fill(TranslatePlural("Dropped %s empty line at the end (positions %s to %s)",
                                        "Dropped %s empty lines at the end (positions %s to %s)",
                                        dropped),
                        {std::to_string(dropped), std::to_string(first),
                         std::to_string(before - 1)})) +
            "\n";
        changed = true;
    }
    // Compared only after the empty lines at the end are gone, so those do not count as entries
    // lacking a partner.
    if (lists.nameList.size() != lists.dateList.size()) {
        ShowWhereTheyPart(lists, said);
        if (!options.dropUnpaired) {
            said += _("Nothing was changed: every later name would stand against the wrong date\n"
                      "if the wrong entry went. Mend the place where they part (remove, rename,\n"
                      "redate, or an editor), or drop the entries that have no partner with\n"
                      "--drop-unpaired.");
            said += "\n";
            // Leaves before ChangeLists gets its callback back, with the table and the advice
            // already in said for RunRepair to pass on.
            throw ShownFailure();
        }
        // The drop happens once, as the range is evaluated; the loop only reports the entries it
        // returned.
        for (const UnpairedEntry& entry : DropUnpaired(lists))
            said +=
                Fill(entry.isName ? _("Dropped the name '%s' at position %s of %s, which had "
                                      "no date text")
                                  : _("Dropped the date text '%s' at position %s of %s, "
                                      "which had no name"),
                     {Shown(entry.entry), std::to_string(entry.position), FileOf(entry.isName)}) +
                "\n";
        changed = true;
    }
    if (!changed)
        throw NothingChanged{};
}

void RunRepair(const RepairOptions& options, std::string& out) {
    // The C locale's set is ASCII: every letter of an 8-bit set would fail to convert.
    if (!options.fromCharset.empty() && LocaleCharset() == "ANSI_X3.4-1968")
        throw EKeldoraError(Fill(_("The locale's character set is ASCII, which holds none of the "
                                   "letters of %s: run with the locale the list is for "
                                   "(LC_ALL=ru_RU.UTF-8, ...)"),
                                 {options.fromCharset}));
    // Loaded apart from ChangeLists, for the NUL check and as the source of the dry run's copy.
    const PeopleLists loaded = LoadLists();
    // Checked ahead of both branches, so a dry run refuses such a file just as a real one does.
    for (const bool isName : {true, false})
        if (const auto nul = (isName ? loaded.NameFileState() : loaded.DateFileState()).nulOffset)
            throw EKeldoraError(
                Fill(_("%s holds a NUL byte at offset %s: the bytes after it are not loaded, so "
                       "no save may replace the file; mend it by hand (it may be UTF-16: "
                       "convert it)"),
                     {FileOf(isName), std::to_string(*nul)}));
    std::string said;
    try {
        if (options.dryRun) {
            // Mend works on its argument in place, so the dry run hands it a copy that is never
            // saved.
            PeopleLists lists = loaded;
            Mend(lists, options, said);
            said += _("Dry run: nothing was changed");
            said += "\n";
        } else {
            // Mend gets the lists ChangeLists supplies, not the ones loaded above.
            ChangeLists([&](PeopleLists& lists) { Mend(lists, options, said); });
        }
    } catch (const NothingChanged&) {
        // Added to the report, not put in its place: said may already tell that no entry changes
        // or that some are UTF-8 already. A dry run with nothing to mend ends here too, without
        // its own closing line.
        said += _("Nothing to repair");
        said += "\n";
    } catch (const ShownFailure&) {
        // Filled before the rethrow, because main writes out when it catches ShownFailure. Other
        // exceptions pass by, and their partial report is dropped.
        out += said;
        throw;
    }
    out += said;
}

} // namespace

void AddRepairCommand(CLI::App& app, std::string& out) {
    // The options below are bound to these fields and written during parsing, after this function
    // has returned; the callback's copy of the pointer keeps them alive until then.
    auto options = std::make_shared<RepairOptions>();
    CLI::App* command =
        app.add_subcommand("repair", _("Mend name.txt and date.txt where that needs no guessing"));
    command->footer(ListCommandFooter(
        _("Drops a byte-order mark and the empty lines at the end of the lists (positions\n"
          "where neither file holds more than an empty line), and says what it did. When the\n"
          "lists still differ in length it shows the pairs around the first place they part\n"
          "and changes nothing, with exit status 1, unless --drop-unpaired says to drop the\n"
          "entries that have no partner (each is shown). --from-charset converts every entry\n"
          "from that character set to the locale's, showing each change; an entry that is\n"
          "UTF-8 already (added since the move) stays. Only a set that keeps every ASCII byte\n"
          "as it is converts (not UTF-16, UTF-7 or EBCDIC), and an entry that would hold a\n"
          "line end or a NUL once converted stops the repair. Both files are saved together,\n"
          "or neither. A file with a NUL byte is never saved over.\n"
          "\n"
          "Example:\n"
          "  keldora-cli repair --dry-run\n"
          "  keldora-cli repair --from-charset CP1251\n"
          "  keldora-cli repair --drop-unpaired")));
    command->add_flag("--drop-unpaired", options->dropUnpaired,
                      _("Drop the entries of the longer list past the end of the shorter one"));
    command
        ->add_option("--from-charset", options->fromCharset,
                     _("Convert every entry from this character set (CP1251, KOI8-R, "
                       "ISO-8859-1, ...) to the locale's"))
        ->type_name("CHARSET");
    command->add_flag("--dry-run", options->dryRun, _("Show what would change; change nothing"));
    command->callback([options, &out] { RunRepair(*options, out); });
}

} // namespace keldora::cli
