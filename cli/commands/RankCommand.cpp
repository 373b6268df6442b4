// rank PERSON: every listed person compared with PERSON, best first.
#include "Birthdays.h"
#include "Commands.h"
#include "Comparison.h"
#include "Errors.h"
#include "Help.h"
#include "IsoDate.h"
#include "JsonLines.h"
#include "Parallel.h"
#include "PersonArgument.h"
#include "RankedTails.h"
#include "Ranking.h"
#include "Table.h"
#include "TablePieces.h"
#include "Translate.h"
#include "Validators.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace keldora::cli {

namespace {

struct RankOptions {
    std::string person;
    std::string by = "mean";
    std::size_t top = std::numeric_limits<std::size_t>::max();
    bool json = false;
};

// Persons a thread compares at a time, at least: enough to be worth a thread.
constexpr std::size_t ComparedPerPiece = 4096;

// The cycle that --by names, or nothing for the mean.
std::optional<Cycle> RankedCycle(std::string_view by) {
    for (const Cycle cycle : AllCycles)
        if (by == CycleName(cycle))
            return cycle;
    return std::nullopt;
}

std::int32_t RankKey(const Comparison& comparison, std::optional<Cycle> by) {
    return by ? comparison.Percentage(*by) : comparison.Sum();
}

// What --by takes: each cycle's name, or the mean.
std::vector<std::string> RankChoices() {
    std::vector<std::string> choices;
    for (const Cycle cycle : AllCycles)
        choices.emplace_back(CycleName(cycle));
    choices.emplace_back("mean");
    return choices;
}

// What one piece of the list holds: its entries worth ranking (in list order when it keeps them
// all), how many of those have each key, its persons not ranked, in list order, and the widths of
// what it kept when every kept entry is shown.
struct RankedPiece {
    std::vector<Ranked> kept; // when not every entry is shown
    WholePiece whole;         // when every entry is shown
    KeyCounts keyCounts{};
    std::vector<std::uint32_t> unranked;
    std::optional<Table> measured;
    // The offsets of the entries ranked, from the lowest to the highest.
    std::int32_t lowestOffset = std::numeric_limits<std::int32_t>::max();
    std::int32_t highestOffset = std::numeric_limits<std::int32_t>::min();
};

// The entries of a row of the table that need measuring but the mean (MeanRange): the date is
// always ten characters, YYYY-MM-DD, and the percentages fit their headers.
void MeasureRanked(Table& table, const PeopleLists& lists, const Ranked& entry) {
    table.Measure(0, std::int64_t{entry.position});
    table.Measure(1, lists.nameList[entry.position]);
    table.Measure(3, std::int64_t{entry.Offset()});
}

// The widest mean text of some entries is that of the lowest or the highest sum of percentages:
// the text has more digits the further the sum lies from zero either way. Measuring those two
// rather than every entry's text spared rank a twelfth of its instructions at a million people.
class MeanRange {
public:
    // Only the sums and their offsets are kept: a mean's text follows from its offset.
    void Offer(const Comparison& comparison) {
        const std::int32_t sum = comparison.Sum();
        if (sum < lowestSum_) {
            lowestSum_ = sum;
            lowest_ = comparison.offset;
        }
        if (sum > highestSum_) {
            highestSum_ = sum;
            highest_ = comparison.offset;
        }
    }
    void MeasureInto(Table& table) const {
        if (lowestSum_ > highestSum_) // none offered
            return;
        for (const std::int64_t offset : {lowest_, highest_})
            table.Measure(7, MeanText(CompareAtOffset(offset)));
    }

private:
    std::int32_t lowestSum_ = std::numeric_limits<std::int32_t>::max();
    std::int32_t highestSum_ = std::numeric_limits<std::int32_t>::min();
    std::int64_t lowest_ = 0;
    std::int64_t highest_ = 0;
};

// The day of a ranked entry: days at 00:00 lie their offset apart.
std::chrono::year_month_day RankedDay(std::chrono::sys_days mainDay, std::int32_t offset) {
    return std::chrono::year_month_day{mainDay + std::chrono::days{offset}};
}

// A ranked row's cells after its position and name, which follow from the offset alone.
constexpr std::size_t FirstRankedCell = 2;

void AddRankedCells(Table& rows, std::chrono::sys_days mainDay, std::int32_t offset) {
    const Comparison comparison = CompareAtOffset(offset);
    rows.AddPlain(IsoDateChars(RankedDay(mainDay, offset)).View());
    rows.Add(comparison.offset);
    for (const Cycle cycle : AllCycles)
        rows.Add(comparison.Percentage(cycle));
    rows.AddPlain(MeanChars(comparison).View());
}

// The same for a JSON line: its fields after date_text.
void WriteRankedFields(JsonLine& line, std::chrono::sys_days mainDay, std::int32_t offset) {
    line.PlainText("date", IsoDateChars(RankedDay(mainDay, offset)).View());
    WriteComparison(line, CompareAtOffset(offset));
    line.Null("error");
}

// Bytes of a ranked line's fields after date_text, at most: the date (20), the longest offset
// RankedTails makes them for (16), -100 for each cycle (16, 17, 20), the longest mean (27) and the
// error (13). Longer fields (a further cycle) are written in their lines.
constexpr std::size_t RankedFieldsBytes = 129;

// tail: the fields after date_text as RankedTails holds them, or empty to write them here.
// plainDates: ReadDateTextsArePlainJson.
void AddRankedLine(const PeopleLists& lists, const Ranked& entry, std::chrono::sys_days mainDay,
                   std::size_t rank, std::string_view tail, bool plainDates, std::string& out) {
    // A ranked entry's date text read, so it is there.
    const std::string_view dateText = lists.dateList[entry.position];
    JsonLine line(out);
    line.Integer("rank", static_cast<std::int64_t>(rank))
        .Integer("position", static_cast<std::int64_t>(entry.position))
        .Text("name", lists.nameList[entry.position]);
    if (plainDates)
        line.PlainText("date_text", dateText);
    else
        line.Text("date_text", dateText);
    if (!tail.empty())
        line.Fields(tail);
    else
        WriteRankedFields(line, mainDay, entry.Offset());
    line.End();
}

void AddUnrankedLine(const PeopleLists& lists, std::size_t position, const ListedDate& listed,
                     std::string& out) {
    JsonLine line(out);
    line.Null("rank")
        .Integer("position", static_cast<std::int64_t>(position))
        .Text("name", lists.nameList[position])
        .TextOrNull("date_text", listed.dateText);
    line.Null("date").Null("offset");
    for (const Cycle cycle : AllCycles)
        line.Null(CycleName(cycle));
    line.Null("mean");
    line.Text("error", listed.error).End();
}

RankedPiece RankPiece(const PeopleLists& lists, std::size_t begin, std::size_t end,
                      const RankOptions& options, DateValue mainDate, const DateReader& dates,
                      bool showsAll, std::optional<Table> measured) {
    RankedPiece piece;
    piece.measured = std::move(measured);
    std::optional<Ranking> ranking;
    if (showsAll)
        piece.whole = WholePiece(begin, end - begin);
    else
        ranking.emplace(options.top, end - begin);
    MeanRange means;
    // Looked up once: by its name for each person, a twentieth of the comparing.
    const std::optional<Cycle> by = RankedCycle(options.by);
    const bool wholeMainDay = std::trunc(mainDate) == mainDate;
    const std::chrono::sys_days mainDay{DecodeDateValue(mainDate).date};
    for (std::size_t position = begin; position < end; ++position) {
        // As ReadListedDate reads it, without its record of the text and the reason: the reason
        // is read again when shown. Past the end of the date list the date text is empty.
        const std::string_view dateText =
            position < lists.dateList.size() ? lists.dateList[position] : std::string_view();
        std::chrono::year_month_day day;
        try {
            day = dates.ReadDateTextDay(dateText);
        } catch (const EConvertError&) {
            piece.unranked.push_back(static_cast<std::uint32_t>(position));
            if (showsAll)
                piece.whole.Skip();
            continue;
        }
        // Days at 00:00 lie a whole number of days apart: the listed day's number less the
        // main one's, without the date values (a twentieth of ranking's instructions).
        const Comparison comparison =
            wholeMainDay ? CompareAtOffset((std::chrono::sys_days{day} - mainDay).count())
                         : Compare(mainDate, EncodeDateValue(day));
        const std::int32_t key = RankKey(comparison, by);
        ++piece.keyCounts[static_cast<std::size_t>(key)];
        const Ranked entry =
            Ranked::Of(static_cast<std::uint32_t>(position), comparison.offset, key);
        if (showsAll)
            piece.whole.Offer(entry);
        else
            ranking->Offer(entry);
        piece.lowestOffset = std::min(piece.lowestOffset, entry.Offset());
        piece.highestOffset = std::max(piece.highestOffset, entry.Offset());
        // When every entry is shown, its cells are measured here, in list order: in the order of
        // the rank the names lie all over memory.
        if (piece.measured) {
            MeasureRanked(*piece.measured, lists, entry);
            means.Offer(comparison);
        }
    }
    if (piece.measured)
        means.MeasureInto(*piece.measured);
    if (ranking)
        piece.kept = std::move(*ranking).Kept();
    return piece;
}

void RunRank(const RankOptions& options, std::string& out) {
    const DateReader dates;
    ListedPeople people;
    const Person main = ReadPerson(options.person, dates, people);
    const PeopleLists& lists = people.Lists();
    const std::chrono::sys_days mainDay{DecodeDateValue(main.date).date};
    const std::size_t count = lists.nameList.size();

    // The order of the rows is the rank: the table shows no rank of its own (the JSON does).
    std::vector<Column> columns = ComparisonColumns();
    columns.insert(columns.begin(), {_("Position"), Align::Right});
    const std::size_t tailCells = columns.size() - FirstRankedCell;
    Table table(std::move(columns), out);
    const bool showsAll = options.top >= count;

    // The list compared in pieces at once, then what each kept ranked together: the K best of
    // all are among the K best of each piece. Positions fit the entries' 32 bits: four thousand
    // million names would not fit in memory.
    std::vector<RankedPiece> pieces(ThreadsFor(count, ComparedPerPiece));
    ForEachPiece(count, ComparedPerPiece,
                 [&](std::size_t piece, std::size_t begin, std::size_t end) {
                     std::optional<Table> measured;
                     if (showsAll && !options.json)
                         measured = table;
                     pieces[piece] = RankPiece(lists, begin, end, options, main.date, dates,
                                               showsAll, std::move(measured));
                 });
    std::vector<std::uint32_t> unranked; // their reason is read again when they are shown
    std::int32_t lowestOffset = std::numeric_limits<std::int32_t>::max();
    std::int32_t highestOffset = std::numeric_limits<std::int32_t>::min();
    for (const RankedPiece& piece : pieces) {
        unranked.insert(unranked.end(), piece.unranked.begin(), piece.unranked.end());
        if (piece.measured)
            table.Widen(*piece.measured);
        lowestOffset = std::min(lowestOffset, piece.lowestOffset);
        highestOffset = std::max(highestOffset, piece.highestOffset);
    }
    const RankedOrder best = [&] {
        if (showsAll)
            return BestFirst(pieces);
        Ranking ranking(options.top, count);
        for (const RankedPiece& piece : pieces)
            for (const Ranked& entry : piece.kept)
                ranking.Offer(entry);
        return std::move(ranking).Best();
    }();
    pieces = {};

    if (options.json) {
        const bool plainDates = ReadDateTextsArePlainJson();
        // As for the table below (processor time at ten million people 4.4-4.7 s before, 3.5-3.8
        // s with them).
        const RankedTails tails(lowestOffset, highestOffset, best.size(), RankedFieldsBytes,
                                [&](std::string& text) {
                                    return [&text, mainDay](std::int32_t offset) {
                                        JsonLine::AppendFields(text, [&](JsonLine& line) {
                                            WriteRankedFields(line, mainDay, offset);
                                        });
                                    };
                                });
        WriteInPieces(best.size(), out,
                      [&](std::size_t begin, std::size_t end, std::string& piece) {
                          for (std::size_t i = begin; i < end; ++i) {
                              // As for the table below, and the date texts too: without it,
                              // rank --json waited for memory a third of its time.
                              if (i + 16 < end) {
                                  lists.nameList.PrefetchOffsets(best[i + 16].position);
                                  lists.dateList.PrefetchOffsets(best[i + 16].position);
                              }
                              if (i + 8 < end) {
                                  const std::uint32_t ahead = best[i + 8].position;
                                  lists.nameList.PrefetchEntry(ahead);
                                  lists.dateList.PrefetchEntry(ahead);
                                  tails.Prefetch(best[i + 8].Offset());
                              }
                              AddRankedLine(lists, best[i], mainDay, i + 1,
                                            tails.At(best[i].Offset()), plainDates, piece);
                          }
                      });
        WriteInPieces(unranked.size(), out,
                      [&](std::size_t begin, std::size_t end, std::string& piece) {
                          for (std::size_t i = begin; i < end; ++i)
                              AddUnrankedLine(lists, unranked[i],
                                              ReadListedDate(lists, unranked[i], dates), piece);
                      });
        return;
    }

    if (!showsAll)
        MeasureInPieces(table, best.size(), [&](std::size_t begin, std::size_t end, Table& piece) {
            MeanRange means;
            for (std::size_t i = begin; i < end; ++i) {
                MeasureRanked(piece, lists, best[i]);
                means.Offer(best[i].Compared());
            }
            means.MeasureInto(piece);
        });
    // Every date is ten characters, YYYY-MM-DD.
    if (best.size() > 0)
        table.Measure(2, IsoDateChars(RankedDay(mainDay, best[0].Offset())).View());
    table.WriteHeader();
    // The cells after the name, made once an offset (processor time of a ranking of ten million
    // people 3.2-3.5 s before, 2.4-2.6 s with them); all of them as long, as every column's width
    // is set: one as long as the lowest offset's.
    const RankedTails tails = [&] {
        if (best.size() == 0)
            return RankedTails();
        std::string lowest;
        Table lowestCells = table.WritingTo(lowest, FirstRankedCell);
        AddRankedCells(lowestCells, mainDay, lowestOffset);
        return RankedTails(
            lowestOffset, highestOffset, best.size(), lowest.size(), [&](std::string& text) {
                return [cells = table.WritingTo(text, FirstRankedCell), mainDay](
                           std::int32_t offset) mutable { AddRankedCells(cells, mainDay, offset); };
            });
    }();
    WriteInPieces(best.size(), out, [&](std::size_t begin, std::size_t end, std::string& piece) {
        Table rows = table.WritingTo(piece);
        for (std::size_t i = begin; i < end; ++i) {
            // In the order of the rank, where the names lie and the names themselves are all
            // over memory: each fetched ahead of the next, so that no row waits for memory.
            if (i + 16 < end)
                lists.nameList.PrefetchOffsets(best[i + 16].position);
            if (i + 8 < end) {
                lists.nameList.PrefetchEntry(best[i + 8].position);
                tails.Prefetch(best[i + 8].Offset());
            }
            const Ranked& entry = best[i];
            rows.Add(std::int64_t{entry.position});
            rows.Add(lists.nameList[entry.position]);
            if (const std::string_view tail = tails.At(entry.Offset()); !tail.empty())
                rows.AddWritten(tail, tailCells);
            else
                AddRankedCells(rows, mainDay, entry.Offset());
        }
    });
    if (unranked.empty())
        return;

    out += "\n";
    out += _("Not ranked, their date text does not read:");
    out += "\n";
    Table notRanked({{_("Position"), Align::Right}, {_("Name")}, {_("Date text")}, {_("Reason")}},
                    out);
    MeasureInPieces(notRanked, unranked.size(),
                    [&](std::size_t begin, std::size_t end, Table& piece) {
                        for (std::size_t i = begin; i < end; ++i) {
                            const std::uint32_t position = unranked[i];
                            piece.Measure(0, std::int64_t{position});
                            piece.Measure(1, lists.nameList[position]);
                            if (position < lists.dateList.size())
                                piece.Measure(2, lists.dateList[position]);
                        }
                    });
    notRanked.WriteHeader();
    WriteInPieces(
        unranked.size(), out, [&](std::size_t begin, std::size_t end, std::string& piece) {
            Table rows = notRanked.WritingTo(piece);
            for (std::size_t i = begin; i < end; ++i) {
                const std::uint32_t position = unranked[i];
                const ListedDate listed = ReadListedDate(lists, position, dates);
                rows.Add(std::int64_t{position});
                rows.Add(lists.nameList[position]);
                rows.Add(listed.dateText ? std::string_view(*listed.dateText) : std::string_view());
                rows.Add(listed.error);
            }
        });
}

} // namespace

void AddRankCommand(CLI::App& app, std::string& out) {
    auto options = std::make_shared<RankOptions>();
    CLI::App* command =
        app.add_subcommand("rank", _("Rank every listed person by compatibility with PERSON"));
    command->footer(CommandFooter(
        _("Best first; equal ones keep their list order. Persons whose date text does not\n"
          "read are listed after the others with the reason, never dropped.")));
    command->add_option("person", options->person, _("The person to compare the list with"))
        ->required()
        ->type_name("PERSON");
    command
        ->add_option("--by", options->by,
                     _("What to rank by: physical, emotional, intellectual "
                       "or mean (the default)"))
        ->check(CLI::IsMember(RankChoices()))
        ->type_name("CYCLE");
    command
        ->add_option("--top", options->top,
                     _("Show only the N best; persons whose date text does not read are shown "
                       "all the same"))
        ->check(WholeNumber)
        ->type_name("N");
    command->add_flag("--json", options->json,
                      _("One JSON object per line and person: rank (null when not ranked), "
                        "position, name, date_text, date, offset, physical, emotional, "
                        "intellectual, mean, error"));
    command->callback([options, &out] { RunRank(*options, out); });
}

} // namespace keldora::cli
