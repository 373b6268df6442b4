// Aligned text tables for the terminal, written row by row as the rows are ready.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace keldora::cli {

enum class Align { Left, Right };

struct Column {
    std::string header;
    Align align = Align::Left;
    std::size_t minWidth = 0; // so that tables shown one under another line up
};

// Columns are two spaces apart and as wide as their widest cell, measured in terminal columns by
// the locale's charset (a byte that does not decode counts as one). Control characters (a tab,
// an escape, a C1 control, a bidirectional override) would break the alignment or the terminal:
// they are shown as SafeDisplayText shows them.
//
// A long table is never held whole: the caller measures every cell first (Measure, a pass over
// the data that keeps nothing), then writes the header and the rows straight into out. Pieces of
// a long table may be measured and written on several threads, each by a copy of its own
// (TablePieces.h).
class Table {
public:
    Table(std::vector<Column> columns, std::string& out);

    // The same columns and widths, writing rows into out; rows of the cells from firstColumn on
    // only, when given (cells made once and added to many rows, AddWritten).
    Table WritingTo(std::string& out, std::size_t firstColumn = 0) const;
    // Widens every column to the widths that other, a copy of this table, measured.
    void Widen(const Table& other);

    // Widens the column for a cell of that text or number; only before WriteHeader.
    void Measure(std::size_t column, std::string_view text);
    void Measure(std::size_t column, std::int64_t number);

    void WriteHeader();
    // The next cell of the current row, from the left; the row ends with its last column's cell.
    // The last column is not padded when it is aligned left.
    void Add(std::string_view cell);
    void Add(std::int64_t number);
    // A cell of printable ASCII only (a date, a number), which needs no measuring to be shown.
    void AddPlain(std::string_view cell);
    // The next count cells as a copy of this table wrote them (from WritingTo with the first of
    // them as its firstColumn), their row's end too when they reach the last column.
    void AddWritten(std::string_view cells, std::size_t count);

private:
    // Where a column's cells go in a row: measured, and made ready for writing them.
    struct Place {
        std::size_t width = 0;     // in terminal columns
        std::size_t separator = 0; // spaces before the cell
        bool right = false;        // padded before the text
        bool padded = false;       // padded after the text: aligned left, and not the last
        bool last = false;
    };

    void Widen(std::size_t column, std::size_t width);
    // The next cell: text as it is shown, in width terminal columns.
    void AddShown(std::string_view text, std::size_t width);
    // A number that is long, or does not fit the row's room.
    void AddLongNumber(std::int64_t number);
    // The same for a cell that may not fit the row's room, or is long.
    void AddLongCell(std::string_view text, std::size_t width);
    // The next cell, a name that is shown as it is, copied in as it is looked at; false (and
    // nothing added) for any other, with tried telling whether it was looked at.
    bool AddPlainName(std::string_view cell, bool& tried);
    // The column's cell is done: the next column's turn, or the row ends.
    void EndCell(bool last);
    // The row so far appended to out, and the row emptied.
    void FlushRow();

    std::vector<Column> columns_;
    std::vector<Place> places_;
    std::string* out_;
    std::size_t nextColumn_ = 0;
    std::size_t firstColumn_ = 0; // where each row starts
    // The current row, up to its last cell: out grows once a row rather than once a cell, which
    // took a fifth of a long table's time. Spaces and texts go in eight or sixteen bytes at a
    // time, and may run up to Slack bytes past the room of RowBytes; nothing past rowSize_ is kept.
    // A number may be stored as a word that begins up to Headroom bytes before the row.
    static constexpr std::size_t Headroom = 8;
    static constexpr std::size_t RowBytes = 256;
    static constexpr std::size_t Slack = 16;
    char* RowStart() { return row_.data() + Headroom; }
    std::array<char, Headroom + RowBytes + Slack> row_;
    std::size_t rowSize_ = 0;
};

// A table of a few rows, each a cell text per column, measured and written at once.
void WriteTable(std::vector<Column> columns, const std::vector<std::vector<std::string>>& rows,
                std::string& out);

// Terminal columns the text takes when shown as it is.
std::size_t DisplayWidth(std::string_view text);

// Writes out to standard output once it holds enough to be worth a write, and empties it: a
// command with a long output shows its rows as they are ready rather than keeping them all.
// Throws EWriteError when standard output takes less than it is given.
void StreamOut(std::string& out);

} // namespace keldora::cli
