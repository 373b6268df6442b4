#include "TablePieces.h"

#include "Errors.h"
#include "Parallel.h"
#include "Workers.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <latch>
#include <mutex>
#include <vector>

namespace keldora::cli {

namespace {

// Bytes of room each buffer of pieces takes at once: more than the rows of a piece take but for
// very long names (a piece of the longest rows, rank --json, holds about 450 KB).
constexpr std::size_t PieceRoom = 1 << 20;

void WriteOut(const std::string& text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size())
        throw EWriteError();
}

// The pieces of an output in order: formatters take the next piece and a buffer for it, the
// writer takes the buffers back in order of piece. A piece's buffer is the one its piece number
// names in a ring, free once the piece as many places before it is written: the formatters run
// at most a ring's length ahead of the writer. Each buffer says by a counter of its own whose turn
// it is, and only those waiting for that buffer are woken: one lock for all and a wake-up of every
// formatter at each piece took a tenth of ten million people's list in the system's futex calls.
class OrderedPieces {
public:
    using Formatter = std::function<void(std::size_t, std::size_t, std::string&)>;

    OrderedPieces(std::size_t count, std::size_t rowsPerPiece, std::size_t formatters,
                  const Formatter& format)
        : count_(count), rowsPerPiece_(rowsPerPiece),
          pieces_((count + rowsPerPiece - 1) / rowsPerPiece), format_(format),
          ring_(2 * formatters) {}

    // Formats pieces until there are none left or the output failed.
    void FormatPieces() {
        while (!stopped_.load(std::memory_order_acquire)) {
            const std::size_t piece = next_.fetch_add(1, std::memory_order_relaxed);
            if (piece >= pieces_)
                return;
            Buffer& buffer = ring_[piece % ring_.size()];
            const std::uint64_t use = piece / ring_.size();
            if (!Await(buffer, 2 * use))
                return;
            try {
                buffer.text.clear();
                // Room for a piece taken once, before a byte is written: grown by doubling, the
                // buffers were copied and their old memory given back a few times over, each
                // time stopping every core of the process (a million people's list, profiled,
                // started its output on three cores instead of eight for 6 ms; 0.92 to 1.01 times
                // as long now). Untouched room costs nothing.
                if (buffer.text.capacity() < PieceRoom)
                    buffer.text.reserve(PieceRoom);
                const std::size_t begin = piece * rowsPerPiece_;
                format_(begin, std::min(count_, begin + rowsPerPiece_), buffer.text);
            } catch (...) {
                Stop(std::current_exception());
                return;
            }
            Pass(buffer);
        }
    }

    // Writes every piece in order as it is ready; returns early when a formatter failed.
    void Write() {
        for (std::size_t piece = 0; piece < pieces_; ++piece) {
            Buffer& buffer = ring_[piece % ring_.size()];
            if (!Await(buffer, 2 * (piece / ring_.size()) + 1))
                return;
            try {
                WriteOut(buffer.text);
            } catch (...) {
                Stop(std::current_exception());
                return;
            }
            Pass(buffer);
        }
    }

    // The first failure of a formatter or of the writer, if any; only once all have returned.
    std::exception_ptr Failure() const { return failure_; }

private:
    // A buffer's turns, counted from 0 for each use: even, free for the formatter of its next
    // piece; odd, formatted and waiting for the writer. Only added to (or marked stopped), so
    // that a mark is never lost to a turn passed at the same time.
    static constexpr std::uint64_t Stopped = std::uint64_t{1} << 63;

    // A cache line each: formatters that grow buffers side by side would otherwise take the line
    // from each other at every cell (that made formatting on eight threads half as fast).
    // The turn on a line of its own too: the writer looks at it while the text grows.
    struct Buffer {
        alignas(64) std::string text;
        alignas(64) std::atomic<std::uint64_t> turn{0};
    };

    // Waits for the buffer's turn; false once the output stopped instead.
    static bool Await(Buffer& buffer, std::uint64_t turn) {
        for (;;) {
            const std::uint64_t now = buffer.turn.load(std::memory_order_acquire);
            if ((now & Stopped) != 0)
                return false;
            if (now == turn)
                return true;
            buffer.turn.wait(now, std::memory_order_acquire);
        }
    }

    // The buffer's next turn: the writer's, or the next piece's formatter's.
    static void Pass(Buffer& buffer) {
        buffer.turn.fetch_add(1, std::memory_order_acq_rel);
        buffer.turn.notify_all();
    }

    void Stop(std::exception_ptr failure) {
        {
            const std::lock_guard lock(failureMutex_);
            if (!failure_)
                failure_ = std::move(failure);
        }
        stopped_.store(true, std::memory_order_release);
        for (Buffer& buffer : ring_) {
            buffer.turn.fetch_or(Stopped, std::memory_order_acq_rel);
            buffer.turn.notify_all();
        }
    }

    const std::size_t count_;
    const std::size_t rowsPerPiece_;
    const std::size_t pieces_;
    const Formatter& format_;
    std::vector<Buffer> ring_;
    alignas(64) std::atomic<std::size_t> next_{0}; // the next piece to format
    std::atomic<bool> stopped_{false};
    std::mutex failureMutex_;
    std::exception_ptr failure_;
};

} // namespace

void MeasureInPieces(Table& table, std::size_t count,
                     const std::function<void(std::size_t, std::size_t, Table&)>& measure) {
    std::vector<Table> copies(ThreadsFor(count, RowsPerPiece), table);
    ForEachPiece(count, RowsPerPiece, [&](std::size_t piece, std::size_t begin, std::size_t end) {
        measure(begin, end, copies[piece]);
    });
    for (const Table& copy : copies)
        table.Widen(copy);
}

void WriteInPieces(std::size_t count, std::string& out,
                   const std::function<void(std::size_t, std::size_t, std::string&)>& format,
                   std::size_t rowsPerPiece) {
    const auto inTurn = [&] {
        for (std::size_t begin = 0; begin < count; begin += rowsPerPiece) {
            format(begin, std::min(count, begin + rowsPerPiece), out);
            StreamOut(out);
        }
    };
    // One formatter besides the writer would gain little over formatting and writing in turn.
    const std::size_t formatters = ThreadsFor(count, rowsPerPiece);
    if (formatters < 2)
        return inTurn();
    // Into a pipe (a pager, another program) the pieces go a megabyte at a time where the
    // system allows it, rather than the default 64 KiB: ranking a million people then waited a
    // fifth less for the reader. Only a wish: elsewhere, or refused, nothing changes.
    ::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20);
    WriteOut(out);
    out.clear();
    OrderedPieces pieces(count, rowsPerPiece, formatters, format);
    // The formatters on kept threads (Workers.h); those that could not be started leave their
    // pieces to the others.
    struct Formatter {
        OrderedPieces* pieces;
        std::latch* done;
    };
    std::latch done(static_cast<std::ptrdiff_t>(formatters));
    Formatter formatter{&pieces, &done};
    std::size_t started = 0;
    for (std::size_t i = 0; i < formatters; ++i) {
        const WorkerTask task{[](void* context) noexcept {
                                  const auto& mine = *static_cast<const Formatter*>(context);
                                  mine.pieces->FormatPieces();
                                  mine.done->count_down();
                              },
                              &formatter};
        if (StartOnWorker(task))
            ++started;
        else
            done.count_down();
    }
    if (started == 0)
        return inTurn();
    pieces.Write();
    done.wait();
    if (const std::exception_ptr failure = pieces.Failure())
        std::rethrow_exception(failure);
}

} // namespace keldora::cli
