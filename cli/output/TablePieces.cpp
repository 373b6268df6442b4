#include "TablePieces.h"

#include "Errors.h"
#include "Parallel.h"
#include "Workers.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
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
// at most a ring's length ahead of the writer.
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
        std::unique_lock lock(mutex_);
        while (!stopped_ && next_ < pieces_) {
            const std::size_t piece = next_++;
            freed_.wait(lock, [&] { return stopped_ || piece < written_ + ring_.size(); });
            if (stopped_)
                return;
            Buffer& buffer = ring_[piece % ring_.size()];
            lock.unlock();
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
                lock.lock();
                Stop(std::current_exception());
                return;
            }
            lock.lock();
            buffer.ready = true;
            ready_.notify_all();
        }
    }

    // Writes every piece in order as it is ready; returns early when a formatter failed.
    void Write() {
        for (std::size_t piece = 0; piece < pieces_; ++piece) {
            Buffer& buffer = ring_[piece % ring_.size()];
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [&] { return stopped_ || buffer.ready; });
                if (stopped_)
                    return;
            }
            try {
                WriteOut(buffer.text);
            } catch (...) {
                const std::lock_guard lock(mutex_);
                Stop(std::current_exception());
                return;
            }
            const std::lock_guard lock(mutex_);
            buffer.ready = false;
            ++written_;
            freed_.notify_all();
        }
    }

    // The first failure of a formatter or of the writer, if any.
    std::exception_ptr Failure() const { return failure_; }

private:
    // A cache line each: formatters that grow buffers side by side would otherwise take the line
    // from each other at every cell (that made formatting on eight threads half as fast).
    struct alignas(64) Buffer {
        std::string text;
        bool ready = false; // formatted, not yet written
    };

    void Stop(std::exception_ptr failure) {
        if (!failure_)
            failure_ = std::move(failure);
        stopped_ = true;
        ready_.notify_all();
        freed_.notify_all();
    }

    const std::size_t count_;
    const std::size_t rowsPerPiece_;
    const std::size_t pieces_;
    const Formatter& format_;
    std::vector<Buffer> ring_;

    std::mutex mutex_; // guards all below, and which buffer belongs to whom
    std::condition_variable ready_;
    std::condition_variable freed_;
    std::size_t next_ = 0;    // the next piece to format
    std::size_t written_ = 0; // pieces written
    bool stopped_ = false;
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
