#include "Table.h"

#include "Errors.h"
#include "SafeText.h"
#include "TextWords.h"
#include "Utf8.h"

#include <fmt/format.h>
#include <langinfo.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <optional>

namespace keldora::cli {

namespace {

bool IsControl(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

// Every byte from ' ' to '~'. Most cells are such texts, and a test per byte took a quarter of a
// long list's time: eight bytes are tested at once.
bool IsPrintableAscii(std::string_view text) {
    constexpr std::uint64_t EachByte = 0x0101010101010101;
    std::uint64_t outside = 0; // a byte's high bit: not printable ASCII
    std::size_t pos = 0;
    for (; pos + 8 <= text.size(); pos += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + pos, sizeof word);
        // Above 0x7F; below 0x20 (the subtraction borrows); 0x7F (the addition carries).
        outside |= word | ((word - EachByte * 0x20) & ~word) | (word + EachByte);
    }
    bool printable = (outside & (EachByte * 0x80)) == 0;
    for (; pos < text.size(); ++pos)
        printable &= static_cast<unsigned char>(text[pos] - 0x20) < 0x5F;
    return printable;
}

// Widths by the locale's wcwidth, each taken once, the first time a text needs it: a list of a
// million names asks for the same few hundred characters over and over, and wcwidth for each of
// them cost a fifth of a long table's time. Pieces of a table are measured on several threads at
// once: two that take the same width at once store the same value.
class WidthLookup {
public:
    WidthLookup() {
        for (std::atomic<std::uint8_t>& width : known_)
            width.store(Unknown, std::memory_order_relaxed);
    }

    std::size_t Width(char32_t code) {
        if (code >= KnownCodes)
            return Columns(code);
        std::atomic<std::uint8_t>& known = known_[code];
        std::uint8_t width = known.load(std::memory_order_relaxed);
        if (width == Unknown) {
            width = static_cast<std::uint8_t>(Columns(code));
            known.store(width, std::memory_order_relaxed);
        }
        return width;
    }

private:
    static constexpr std::uint8_t Unknown = 0xFF;
    static constexpr char32_t KnownCodes = 0x10000; // the first plane: all but the rarest

    // A character that has no width of its own (wcwidth -1) takes one column, as a '?' would.
    static std::size_t Columns(char32_t code) {
        const int columns = ::wcwidth(static_cast<wchar_t>(code));
        return columns < 0 ? 1 : static_cast<std::size_t>(columns);
    }

    std::vector<std::atomic<std::uint8_t>> known_ =
        std::vector<std::atomic<std::uint8_t>>(KnownCodes);
};

// Most names are printable ASCII and two-byte letters one column wide each (accented Latin,
// Cyrillic, Greek): such a text is shown as it is and its width is its count of characters, which
// a pass over the bytes without a branch gives. Decoding each character instead took 60 ns a
// name, half of a long table's time. Controls, and the lead byte of U+0080 to U+00BF (the C1
// controls among them), make a text not plain: it is shown as SafeDisplayText shows it.
class ByteKinds {
public:
    explicit ByteKinds(WidthLookup& widths) {
        std::array<bool, LeadCount> plainLeads{};
        for (unsigned lead = 0xC3; lead <= 0xDF; ++lead) {
            bool allSingle = true;
            for (char32_t low = 0; low < 0x40; ++low)
                allSingle = allSingle && widths.Width(((lead & 0x1Fu) << 6) | low) == 1;
            plainLeads[lead - 0xC0] = allSingle;
        }
        // The plain lead bytes as runs, of which the first two are tested for in every byte of a
        // word at once: C3 to CB (Latin) and CE to D1 (Greek, Cyrillic) under C.UTF-8. A text with
        // a lead byte of any other run (D3 to D5, DA there) is measured as any text that is not
        // plain: seldom, and a test for each further run cost a twentieth of a long table's time.
        std::size_t runs = 0;
        for (unsigned lead = 0; lead < LeadCount && runs < runs_.size();) {
            if (!plainLeads[lead]) {
                ++lead;
                continue;
            }
            unsigned end = lead;
            while (end < LeadCount && plainLeads[end])
                ++end;
            runs_[runs++] = {lead, end};
            lead = end;
        }
    }

    // The width of a text of such characters only, every one of them valid UTF-8; nothing for
    // any other text. Eight bytes are looked at together: a byte at a time cost a sixth of a long
    // list's time, and a look-up for each lead byte a tenth.
    std::optional<std::size_t> PlainWidth(std::string_view text) const {
        using namespace words;
        std::uint64_t wrong = 0;
        std::size_t continuations = 0;
        TwoByteUtf8 utf8;
        EachWord(
            text, EachByte * ' ', [&](std::uint64_t word) __attribute__((always_inline)) {
                const std::uint64_t ascii = ~word & HighBits;
                // Below 0x20 (the subtraction borrows, wrongly also in the bytes above such a one)
                // or 0x7F (the addition carries), among the ASCII bytes.
                wrong |= ((word - EachByte * 0x20) | ((word & ~HighBits) + EachByte)) & ascii;
                utf8.Look(word);
                const std::uint64_t lead = word & (word << 1) & HighBits;
                wrong |= lead & ~PlainLeads(word);
                const std::uint64_t continuation = word & ~(word << 1) & HighBits;
                // The high bits, one per byte, summed into the top byte.
                continuations += static_cast<std::size_t>(((continuation >> 7) * EachByte) >> 56);
            });
        if (wrong != 0 || !utf8.Holds())
            return std::nullopt;
        return text.size() - continuations;
    }

private:
    static constexpr unsigned LeadCount = 0x40; // lead bytes 0xC0 to 0xFF

    // The high bit of each lead byte of word (those of lead) that stands for one-column letters
    // only and lies in one of the runs tested for. Each byte's low six bits with the high bit set:
    // subtracting a bound below 0x80 borrows from no other byte, and leaves the high bit where
    // the bits reach the bound. An empty run tests true for no byte.
    std::uint64_t PlainLeads(std::uint64_t word) const {
        using namespace words;
        const std::uint64_t low = (word & (EachByte * 0x3F)) | HighBits;
        std::uint64_t plain = 0;
        for (const Run& run : runs_)
            plain |= (low - EachByte * run.first) & ~(low - EachByte * run.end);
        return plain & HighBits;
    }

    // The first runs of plain lead bytes, as [first, end) less 0xC0; a run left empty holds none.
    struct Run {
        std::uint64_t first = 0, end = 0;
    };
    std::array<Run, 2> runs_{};
};

bool LocaleIsUtf8() {
    const char* codeset = ::nl_langinfo(CODESET);
    return std::strcmp(codeset, "UTF-8") == 0;
}

std::size_t WidthByLocale(std::string_view text) {
    if (std::all_of(text.begin(), text.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return text.size();
    std::size_t width = 0;
    std::mbstate_t state{};
    for (std::size_t i = 0; i < text.size();) {
        if (IsControl(static_cast<unsigned char>(text[i]))) {
            ++width;
            ++i;
            continue;
        }
        wchar_t wide = 0;
        const std::size_t length = std::mbrtowc(&wide, text.data() + i, text.size() - i, &state);
        if (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2)) {
            state = std::mbstate_t{};
            ++width;
            ++i;
            continue;
        }
        const int columns = ::wcwidth(wide);
        width += columns < 0 ? 1 : static_cast<std::size_t>(columns);
        i += length == 0 ? 1 : length;
    }
    return width;
}

} // namespace

std::size_t DisplayWidth(std::string_view text) {
    // The locale is set once at start, before the first table.
    static const bool utf8 = LocaleIsUtf8();
    if (!utf8)
        return WidthByLocale(text);
    static WidthLookup widths;
    std::size_t width = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++width;
            ++i;
            continue;
        }
        const Utf8Char character = DecodeUtf8(text.substr(i));
        if (character.length == 0) {
            ++width;
            ++i;
            continue;
        }
        width += widths.Width(character.code);
        i += character.length;
    }
    return width;
}

namespace {

// A cell's text as it is shown, and the terminal columns that takes.
struct Shown {
    std::string_view cell;
    std::size_t width = 0;
    std::optional<std::string> safe; // what is shown instead of the cell, if anything

    std::string_view Text() const { return safe ? std::string_view(*safe) : cell; }
};

Shown ShownCell(std::string_view cell) {
    static const bool utf8 = LocaleIsUtf8();
    if (utf8) {
        static WidthLookup widths;
        static const ByteKinds kinds(widths);
        if (const auto width = kinds.PlainWidth(cell))
            return {cell, *width, std::nullopt};
    } else if (IsPrintableAscii(cell)) {
        return {cell, cell.size(), std::nullopt};
    }
    Shown shown{cell, 0, SafeDisplayText(cell)};
    shown.width = DisplayWidth(*shown.safe);
    return shown;
}

} // namespace

Table::Table(std::vector<Column> columns, std::string& out)
    : columns_(std::move(columns)), out_(&out) {
    row_.fill(' ');
    for (const Column& column : columns_)
        widths_.push_back(std::max(column.minWidth, ShownCell(column.header).width));
}

Table Table::WritingTo(std::string& out) const {
    Table copy = *this;
    copy.out_ = &out;
    copy.nextColumn_ = 0;
    copy.row_.fill(' ');
    copy.rowSize_ = 0;
    return copy;
}

void Table::Widen(const Table& other) {
    for (std::size_t column = 0; column < widths_.size(); ++column)
        Widen(column, other.widths_[column]);
}

void Table::Widen(std::size_t column, std::size_t width) {
    widths_[column] = std::max(widths_[column], width);
}

void Table::Measure(std::size_t column, std::string_view text) {
    // No character is shown in more columns than it has bytes: most cells of a long column need
    // no measuring once its widest is known.
    if (text.size() > widths_[column])
        Widen(column, ShownCell(text).width);
}

void Table::Measure(std::size_t column, std::int64_t number) {
    // The count of digits (and the sign) without writing them: rank measures two numbers a row.
    std::size_t digits = number < 0 ? 2 : 1;
    for (std::uint64_t rest = number < 0 ? 0 - static_cast<std::uint64_t>(number)
                                         : static_cast<std::uint64_t>(number);
         rest >= 10; rest /= 10)
        ++digits;
    Widen(column, digits);
}

void Table::WriteHeader() {
    for (const Column& column : columns_)
        Add(column.header);
}

void Table::Add(std::string_view cell) {
    const Shown shown = ShownCell(cell);
    AddShown(shown.Text(), shown.width);
}

void Table::Add(std::int64_t number) {
    const fmt::format_int digits(number);
    AddPlain(std::string_view(digits.data(), digits.size()));
}

void Table::AddPlain(std::string_view cell) {
    AddShown(cell, cell.size());
}

// Inlined into each kind of cell: a call a cell cost as much as the work of a short one.
[[gnu::always_inline]] inline void Table::AddShown(std::string_view text, std::size_t width) {
    const std::size_t column = nextColumn_;
    const bool last = column + 1 == widths_.size();
    const std::size_t separator = column > 0 ? 2 : 0;
    const std::size_t padding = widths_[column] - std::min(widths_[column], width);
    const bool right = columns_[column].align == Align::Right;
    const std::size_t padded = right || !last ? padding : 0;
    const std::size_t before = separator + (right ? padded : 0);
    const std::size_t cell = separator + padded + text.size() + (last ? 1 : 0);
    nextColumn_ = last ? 0 : column + 1;
    if (rowSize_ + cell > row_.size())
        FlushRow();
    if (cell > row_.size()) {
        // A cell longer than the row's room (a very long name) goes straight into out.
        const std::size_t at = out_->size();
        out_->append(cell, ' ');
        if (!text.empty())
            std::memcpy(out_->data() + at + before, text.data(), text.size());
        if (last)
            out_->back() = '\n';
        return;
    }
    // The row's room holds spaces: only the text takes its place among them.
    if (!text.empty()) // an empty view may have no data at all
        std::memcpy(row_.data() + rowSize_ + before, text.data(), text.size());
    rowSize_ += cell;
    if (last) {
        row_[rowSize_ - 1] = '\n';
        FlushRow();
    }
}

void Table::FlushRow() {
    out_->append(row_.data(), rowSize_);
    std::memset(row_.data(), ' ', rowSize_);
    rowSize_ = 0;
}

void WriteTable(std::vector<Column> columns, const std::vector<std::vector<std::string>>& rows,
                std::string& out) {
    Table table(std::move(columns), out);
    for (const auto& row : rows)
        for (std::size_t column = 0; column < row.size(); ++column)
            table.Measure(column, row[column]);
    table.WriteHeader();
    for (const auto& row : rows)
        for (const std::string& cell : row)
            table.Add(cell);
}

void StreamOut(std::string& out) {
    // Large enough that the writes cost little, small enough to stay in the caches.
    constexpr std::size_t WriteSize = 256 * 1024;
    if (out.size() < WriteSize)
        return;
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size())
        throw EWriteError();
    out.clear();
}

} // namespace keldora::cli
