// Long outputs (a row per listed person) measured and formatted on several cores at once, and
// written in order as the pieces are ready.
#pragma once

#include "Table.h"

#include <cstddef>
#include <functional>
#include <string>

namespace keldora::cli {

// Calls measure(begin, end, piece) for pieces of rows [0, count), each on a thread of its own with
// a copy of table to measure, then widens table by what every copy measured.
void MeasureInPieces(Table& table, std::size_t count,
                     const std::function<void(std::size_t, std::size_t, Table&)>& measure);

// Rows [0, count) as format(begin, end, piece) appends them to piece, put after out in order.
// Pieces of rows are formatted on several threads at once, each into a buffer of its own, while
// this thread writes the finished ones to standard output in order; a few pieces are held at a
// time, never the whole output. What is left unwritten stays in out (all of it for a short
// output, which is formatted into out on this thread). Throws EWriteError when standard output
// takes less than it is given, or what format throws, once no piece is being formatted any more.
// A piece is rowsPerPiece rows: enough that handing out pieces costs nothing against them, few
// enough that a piece's buffer (160 to 250 KB of a table's rows) stays in the caches; an output
// of shorter rows takes more a piece.
inline constexpr std::size_t RowsPerPiece = 2048;
void WriteInPieces(std::size_t count, std::string& out,
                   const std::function<void(std::size_t, std::size_t, std::string&)>& format,
                   std::size_t rowsPerPiece = RowsPerPiece);

} // namespace keldora::cli
