/*
 * Gathers cells first and lays them out afterwards, since a column's width is known only when its
 * last cell is in. Each Add writes its text at the end of one shared buffer and EndCell records
 * its size, widens the column and moves to the next; the header goes in the same way, as row 0.
 * RenderTo then works out the exact size and writes row after row into it. Rows must be complete
 * by then.
 */
#include "Table.h"

#include "Errors.h"
#include "SafeText.h"

#include <algorithm>
#include <charconv>
#include <cwchar>
#include <limits>

namespace keldora::cli {

namespace {

// Bytes from 0x80 up fail whether char is signed (they are negative) or not.
bool IsPrintableAscii(char c) {
    return c >= 0x20 && c < 0x7F;
}

} // namespace

std::size_t DisplayWidth(std::string_view text) {
    if (std::all_of(text.begin(), text.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return text.size();
    std::size_t width = 0;
    std::mbstate_t state{};
    for (std::size_t i = 0; i < text.size();) {
        wchar_t wide = 0;
        const std::size_t length = std::mbrtowc(&wide, text.data() + i, text.size() - i, &state);
        // Invalid or cut-off bytes: the state is reset, as it is no longer usable, and decoding
        // resumes at the next byte.
        if (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2)) {
            state = std::mbstate_t{};
            ++width;
            ++i;
            continue;
        }
        const int columns = ::wcwidth(wide);
        width += columns < 0 ? 1 : static_cast<std::size_t>(columns);
        // mbrtowc returns 0 for a NUL, which would otherwise hold the loop in place.
        i += length == 0 ? 1 : length;
    }
    return width;
}

Table::Table(std::vector<Column> columns) : columns_(std::move(columns)) {
    // Before the headers are added, as EndCell looks up the column's width.
    for (const Column& column : columns_)
        columnWidths_.push_back(column.minWidth);
    for (const Column& column : columns_)
        Add(column.header);
}

void Table::ReserveRows(std::size_t rows) {
    constexpr std::size_t TypicalCellSize = 8;
    cells_.reserve((rows + 1) * columns_.size());
    TextRoom((rows + 1) * columns_.size() * TypicalCellSize);
    rowStarts_.reserve(rows + 2);
}

// The pointer holds only until the next call, which may move the buffer. The room is not taken
// until EndCell adds to textSize_.
char* Table::TextRoom(std::size_t size) {
    if (text_.size() - textSize_ < size)
        text_.resize(std::max(2 * text_.size(), textSize_ + size));
    return text_.data() + textSize_;
}

void Table::Add(std::string_view cell) {
    if (std::all_of(cell.begin(), cell.end(), IsPrintableAscii)) {
        cell.copy(TextRoom(cell.size()), cell.size());
        return EndCell(cell.size(), cell.size());
    }
    // Measured after the replacement, which can change the width.
    const std::string safe = SafeDisplayText(cell);
    safe.copy(TextRoom(safe.size()), safe.size());
    EndCell(safe.size(), DisplayWidth(safe));
}

void Table::Add(std::int64_t number) {
    constexpr std::size_t MaxLength = 20; // the sign and 19 digits
    char* text = TextRoom(MaxLength);
    const char* end = std::to_chars(text, text + MaxLength, number).ptr;
    const auto length = static_cast<std::size_t>(end - text);
    EndCell(length, length);
}

void Table::EndCell(std::size_t length, std::size_t width) {
    if (length > std::numeric_limits<std::uint32_t>::max())
        throw EOutOfResources();
    std::size_t& columnWidth = columnWidths_[nextColumn_];
    columnWidth = std::max(columnWidth, width);
    cells_.push_back({static_cast<std::uint32_t>(length), static_cast<std::uint32_t>(width)});
    textSize_ += length;
    if (++nextColumn_ == columns_.size()) {
        nextColumn_ = 0;
        rowStarts_.push_back(textSize_);
    }
}

std::size_t Table::RenderedSize() const {
    // Every row is as wide as the widest, but for the padding of a last column aligned left,
    // which is left out; and widths count terminal columns, not bytes.
    const std::size_t columnCount = columns_.size();
    // Widths 8, 4 and 10 give 1 + 4 + 22 = 27 bytes: the line feed, two gaps and the columns. A
    // last cell 6 wide, aligned left, then takes 4 off.
    std::size_t rowSize = 1 + 2 * (columnCount - 1);
    for (const std::size_t width : columnWidths_)
        rowSize += width;
    std::size_t size = cells_.size() / columnCount * rowSize;
    if (columns_.back().align == Align::Left)
        for (std::size_t i = columnCount - 1; i < cells_.size(); i += columnCount)
            size -= columnWidths_.back() - cells_[i].width;
    for (const Cell& cell : cells_)
        size += cell.length - cell.width; // in modular arithmetic, exact even where negative
    return size;
}

// Writes with no check for room, so its bytes must match RenderedSize exactly: a change to the
// spacing belongs in both.
char* Table::RenderRow(std::size_t row, char* next) const {
    const std::size_t columnCount = columns_.size();
    const Cell* cell = cells_.data() + row * columnCount;
    const char* text = text_.data() + rowStarts_[row];
    for (std::size_t column = 0; column < columnCount; ++column, ++cell) {
        const std::size_t padding = columnWidths_[column] - cell->width;
        if (column > 0)
            next = std::fill_n(next, 2, ' ');
        if (columns_[column].align == Align::Right)
            next = std::fill_n(next, padding, ' ');
        // Cells are short: a plain loop costs less than a call to copy a few bytes.
        for (const char* end = text + cell->length; text != end;)
            *next++ = *text++;
        if (columns_[column].align == Align::Left && column + 1 < columnCount)
            next = std::fill_n(next, padding, ' ');
    }
    *next++ = '\n';
    return next;
}

void Table::RenderTo(std::string& out) const {
    const std::size_t start = out.size();
    out.resize(start + RenderedSize());
    char* next = out.data() + start;
    // Up to and including RowCount, which leaves out the header.
    for (std::size_t row = 0; row <= RowCount(); ++row)
        next = RenderRow(row, next);
}

} // namespace keldora::cli
