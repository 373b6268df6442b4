// Aligned text tables for the terminal: a header row, then one row per record.
#pragma once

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
class Table {
public:
    explicit Table(std::vector<Column> columns);

    // Fills the current row from the left; a row is complete after one cell per column.
    void Add(std::string_view cell);
    void Add(std::int64_t number);
    void ReserveRows(std::size_t rows);
    std::size_t RowCount() const { return rowStarts_.size() - 2; }

    // The header and every row, each ended by a line feed; the last column is not padded.
    void RenderTo(std::string& out) const;

private:
    // Small, as a long list makes a million of them. A text of 4 GiB or more in one cell is
    // refused as a list that cannot grow.
    struct Cell {
        std::uint32_t length; // bytes in text_
        std::uint32_t width;  // terminal columns
    };

    // Room for that many more bytes of text, where the next cell's text goes.
    char* TextRoom(std::size_t size);
    // The cell whose text of that length was just written at TextRoom.
    void EndCell(std::size_t length, std::size_t width);
    // Bytes that all rows take when shown.
    std::size_t RenderedSize() const;
    // Row `row` of the whole table, 0 being the header.
    char* RenderRow(std::size_t row, char* next) const;

    std::vector<Column> columns_;
    std::vector<std::size_t> columnWidths_;
    std::size_t nextColumn_ = 0;
    // Every cell's text one after another, row by row and header first: a list of a hundred
    // thousand people makes a million cells, too many for a string each.
    // It is kept at its capacity, textSize_ bytes of it in use, so that a cell is written in
    // place with one check for room.
    std::string text_;
    std::size_t textSize_ = 0;
    std::vector<Cell> cells_;
    // Where each row's text begins in text_, the header's first, and last where the next row
    // begins.
    std::vector<std::size_t> rowStarts_{0};
};

// Terminal columns the text takes.
std::size_t DisplayWidth(std::string_view text);

} // namespace keldora::cli
