// rank PERSON: every listed person compared with PERSON, best first.
#include "Commands.h"
#include "Comparison.h"
#include "Help.h"
#include "JsonLines.h"
#include "PersonArgument.h"
#include "Table.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <numeric>

namespace keldora::cli {

namespace {

struct RankOptions {
    std::string person;
    std::string by = "mean";
    // The largest value stands for no limit, as BestFirst takes the smaller of it and the list's
    // size.
    std::size_t top = std::numeric_limits<std::size_t>::max();
    bool json = false;
};

// Small, as a long list makes many and sorts them all: 24 bytes.
struct Ranked {
    DateValue date;
    std::uint32_t position;
    std::int32_t offset;                    // days: dates lie less than 3,652,060 apart
    std::array<std::int8_t, 3> percentages; // by Cycle
    std::int16_t key;                       // larger is better, from 0 to MaxKey

    // Widens the stored numbers back into a Comparison, so that both outputs can use its functions
    // without comparing the dates again.
    Comparison Compared() const {
        return {offset, {percentages[0], percentages[1], percentages[2]}};
    }
};

// BestFirst sizes its counters by this: a key outside 0 to MaxKey would index past them.
constexpr std::int32_t MaxKey = 300; // three percentages of 100

// A person whose date text gave no date. dateText is a view, so the text it shows must outlive the
// entry; it is empty where there is no text to show.
struct Unranked {
    std::size_t position;
    std::optional<std::string_view> dateText;
    std::string error;
};

// Any name that is not a cycle's, "mean" among them, falls through to the sum. The sum orders as
// the mean does, but stays a whole number: 151 goes before 150 with no rounding to make them
// equal.
std::int32_t RankKey(const Comparison& comparison, std::string_view by) {
    for (const Cycle cycle : AllCycles)
        if (by == CycleName(cycle))
            return comparison.Percentage(cycle);
    return comparison.Sum();
}

// The best `top` entries, best first, equal keys in list order, from entries in list order. Keys
// are whole numbers from 0 to MaxKey, so a counting sort does it: stable, in linear time, and
// reading the entries one after another.
std::vector<Ranked> BestFirst(const std::vector<Ranked>& ranked, std::size_t top) {
    // Slot MaxKey - key puts the best key first, and each count goes one slot higher, so that the
    // running sums give where each key's entries begin. Keys 200, 300, 200 count two in slot 101
    // and one in slot 1; the sums then make next[0] 0 and next[100] 1, so 300 goes to index 0 and
    // the two 200s to 1 and 2. Key 0 counts in slot 301, hence MaxKey + 2 slots.
    std::array<std::size_t, MaxKey + 2> next{};
    for (const Ranked& entry : ranked)
        ++next[static_cast<std::size_t>(MaxKey - entry.key) + 1];
    std::partial_sum(next.begin(), next.end(), next.begin());
    std::vector<Ranked> best(ranked.size());
    // Going through the entries in list order, and moving a key's slot on after each, is what
    // keeps equal keys in list order.
    for (const Ranked& entry : ranked)
        best[next[static_cast<std::size_t>(MaxKey - entry.key)]++] = entry;
    // A top of 0 leaves nothing, one beyond the list leaves it whole.
    best.resize(std::min(top, best.size()));
    return best;
}

void AddRankedLine(const PeopleLists& lists, const Ranked& entry, const Comparison& comparison,
                   std::size_t rank, std::string& out) {
    // A ranked entry's date text read, so it is there.
    JsonLine line(out);
    line.Integer("rank", static_cast<std::int64_t>(rank))
        .Integer("position", static_cast<std::int64_t>(entry.position))
        .Text("name", lists.nameList[entry.position])
        .Text("date_text", lists.dateList[entry.position])
        .Text("date", IsoDateText(entry.date));
    WriteComparison(line, comparison);
    line.Null("error").End();
}

void AddUnrankedLine(const PeopleLists& lists, const Unranked& entry, std::string& out) {
    JsonLine line(out);
    line.Null("rank")
        .Integer("position", static_cast<std::int64_t>(entry.position))
        .Text("name", lists.nameList[entry.position])
        .TextOrNull("date_text", entry.dateText);
    // Fields that need a date are written as null rather than left out, so that a reader finds the
    // same keys on ranked and unranked lines.
    for (const char* field : {"date", "offset", "physical", "emotional", "intellectual", "mean"})
        line.Null(field);
    line.Text("error", entry.error).End();
}

// Reads PERSON, sorts the list's people into those with a date and those without, ranks the first
// group and writes both as JSON lines or tables. PERSON's own entry is not skipped: when listed,
// it is ranked with the others.
void RunRank(const RankOptions& options, std::string& out) {
    const DateReader dates;
    ListedPeople people;
    const Person main = ReadPerson(options.person, dates, people);
    const PeopleLists& lists = people.Lists();

    std::vector<Ranked> ranked;
    std::vector<Unranked> unranked;
    // Positions fit the entries' 32 bits: four thousand million names would not fit in memory.
    ranked.reserve(lists.nameList.size());
    // Ascending positions leave both vectors in list order, which BestFirst relies on for equal
    // keys.
    for (std::size_t position = 0; position < lists.nameList.size(); ++position) {
        ListedDate listed = ReadListedDate(lists, position, dates);
        if (listed.date) {
            const Comparison comparison = Compare(main.date, *listed.date);
            ranked.push_back({*listed.date,
                              static_cast<std::uint32_t>(position),
                              static_cast<std::int32_t>(comparison.offset),
                              {static_cast<std::int8_t>(comparison.percentages[0]),
                               static_cast<std::int8_t>(comparison.percentages[1]),
                               static_cast<std::int8_t>(comparison.percentages[2])},
                              static_cast<std::int16_t>(RankKey(comparison, options.by))});
        } else {
            unranked.push_back({position, listed.dateText, std::move(listed.error)});
        }
    }
    const std::vector<Ranked> best = BestFirst(ranked, options.top);
    ranked = {};

    if (options.json) {
        constexpr std::size_t TypicalLineSize = 200;
        // Only an estimate: longer lines make the string grow as usual.
        out.reserve(out.size() + best.size() * TypicalLineSize);
        for (std::size_t i = 0; i < best.size(); ++i) {
            // Ranks count from 1 and differ even between equal keys.
            AddRankedLine(lists, best[i], best[i].Compared(), i + 1, out);
        }
        // --top does not reach these: it has cut only the ranked entries.
        for (const Unranked& entry : unranked)
            AddUnrankedLine(lists, entry, out);
        return;
    }

    // The order of the rows is the rank: the table shows no rank of its own (the JSON does).
    Table table({{"Position", Align::Right},
                 {"Name"},
                 {"Date"},
                 {"Offset", Align::Right},
                 {"Physical", Align::Right},
                 {"Emotional", Align::Right},
                 {"Intellectual", Align::Right},
                 {"Mean", Align::Right}});
    table.ReserveRows(best.size());
    // Eight cells a row, in the order of the headings: the table starts a new row by count alone,
    // so one cell too few or too many would shift all that follow.
    for (std::size_t i = 0; i < best.size(); ++i) {
        const Ranked& entry = best[i];
        const Comparison comparison = entry.Compared();
        table.Add(std::int64_t{entry.position});
        table.Add(lists.nameList[entry.position]);
        table.Add(IsoDateText(entry.date));
        table.Add(comparison.offset);
        // The order of AllCycles has to match the Physical, Emotional and Intellectual headings.
        for (const Cycle cycle : AllCycles)
            table.Add(comparison.Percentage(cycle));
        table.Add(MeanText(comparison));
    }
    table.RenderTo(out);
    if (unranked.empty())
        return;

    out += "\nNot ranked, their date text does not read:\n";
    Table notRanked({{"Position", Align::Right}, {"Name"}, {"Date text"}, {"Reason"}});
    for (const Unranked& entry : unranked) {
        notRanked.Add(static_cast<std::int64_t>(entry.position));
        notRanked.Add(lists.nameList[entry.position]);
        // A missing date text shows as an empty cell here, where the JSON has null.
        notRanked.Add(entry.dateText ? std::string_view(*entry.dateText) : std::string_view());
        notRanked.Add(entry.error);
    }
    notRanked.RenderTo(out);
}

} // namespace

void AddRankCommand(CLI::App& app, std::string& out) {
    // Shared with the callback below, which runs after this function has returned; out is held by
    // reference and must live as long.
    auto options = std::make_shared<RankOptions>();
    CLI::App* command =
        app.add_subcommand("rank", "Rank every listed person by compatibility with PERSON");
    command->footer(CommandFooter(
        "Best first; equal ones keep their list order. Persons whose date text does not\n"
        "read are listed after the others with the reason, never dropped."));
    command->add_option("person", options->person, "The person to compare the list with")
        ->required()
        ->type_name("PERSON");
    // These names must be spelled as CycleName gives them: RankKey would quietly rank by the sum
    // for one it does not know.
    command
        ->add_option("--by", options->by,
                     "What to rank by: physical, emotional, intellectual "
                     "or mean (the default)")
        ->check(CLI::IsMember({"physical", "emotional", "intellectual", "mean"}))
        ->type_name("CYCLE");
    command
        ->add_option("--top", options->top,
                     "Show only the N best; persons whose date text does not read are shown all "
                     "the same")
        ->check(CLI::Validator(
            [](std::string& text) {
                // An empty result accepts the text. Digits only, as a conversion to an unsigned
                // type could read "-1" as the largest value, which here means no limit.
                return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos
                           ? std::string()
                           : std::string("N must be a whole number, 0 or more");
            },
            "", "count"))
        ->type_name("N");
    command->add_flag("--json", options->json,
                      "One JSON object per line and person: rank (null when not ranked), "
                      "position, name, date_text, date, offset, physical, emotional, "
                      "intellectual, mean, error");
    command->callback([options, &out] { RunRank(*options, out); });
}

} // namespace keldora::cli
