#include "Table.h"

#include "Errors.h"
#include "IsoDate.h"
#include "SafeText.h"
#include "ShortCopy.h"
#include "TextWords.h"
#include "Utf8.h"

#include <langinfo.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
        return Known(code) & WidthBits;
    }

    // The width of a character of the first plane, or Replaced for one that SafeDisplayText
    // shows as '?' (in a UTF-8 locale, where it decides by the character alone).
    std::uint8_t KeptWidth(char32_t code) { return Known(code) & (WidthBits | Replaced); }

    static constexpr std::uint8_t Replaced = 0x40;
    static constexpr char32_t KnownCodes = 0x10000; // the first plane: all but the rarest

private:
    static constexpr std::uint8_t Unknown = 0xFF;
    static constexpr std::uint8_t WidthBits = 0x3F;

    [[gnu::always_inline]] std::uint8_t Known(char32_t code) {
        const std::uint8_t entry = known_[code].load(std::memory_order_relaxed);
        return entry != Unknown ? entry : Learn(code);
    }

    [[gnu::noinline]] std::uint8_t Learn(char32_t code) {
        std::string character;
        AppendUtf8(character, code);
        const bool replaced = SafeDisplayText(character) != character;
        const auto entry = static_cast<std::uint8_t>(Columns(code) | (replaced ? Replaced : 0));
        known_[code].store(entry, std::memory_order_relaxed);
        return entry;
    }

    // A character that has no width of its own (wcwidth -1) takes one column, as a '?' would.
    static std::size_t Columns(char32_t code) {
        const int columns = ::wcwidth(static_cast<wchar_t>(code));
        return columns < 0 ? 1 : static_cast<std::size_t>(columns);
    }

    std::vector<std::atomic<std::uint8_t>> known_ =
        std::vector<std::atomic<std::uint8_t>>(KnownCodes);
};

[[gnu::always_inline]] inline WidthLookup& Widths() {
    static WidthLookup widths;
    return widths;
}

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
#if defined(__SSE2__)
        for (std::size_t run = 0; run < runs_.size(); ++run)
            sixteenRuns_[run] = {_mm_set1_epi8(static_cast<char>(0xC0 + runs_[run].first - 1)),
                                 _mm_set1_epi8(static_cast<char>(0xC0 + runs_[run].end))};
#endif
    }

    // The width of a text of such characters only, every one of them valid UTF-8; nothing for
    // any other text. Eight bytes are looked at together: a byte at a time cost a sixth of a long
    // list's time, and a look-up for each lead byte a tenth.
    // With a place to copy to, the text's words go there as they are looked at (the last one
    // filled up with spaces, up to seven bytes past the text), whatever the answer.
    [[gnu::always_inline]] std::optional<std::size_t> PlainWidth(std::string_view text,
                                                                 char* to = nullptr) const {
#if defined(__SSE2__)
        return PlainWidthBySixteen(text, to);
#else
        return PlainWidthByWords(text, to);
#endif
    }

private:
    static constexpr unsigned LeadCount = 0x40; // lead bytes 0xC0 to 0xFF

#if defined(__SSE2__)
    // The same sixteen bytes at a time, the last ones filled up with spaces (and copied with
    // them: up to fifteen bytes past the text). Eight at a time took about 250 instructions a
    // name of the made-up lists, a quarter of a long list's.
    [[gnu::always_inline]] std::optional<std::size_t> PlainWidthBySixteen(std::string_view text,
                                                                          char* to) const {
        const __m128i zero = _mm_setzero_si128();
        __m128i continuations = zero; // counted in each half
        unsigned wrong = 0;
        unsigned carried = 0; // a lead byte ended the sixteen before
        for (std::size_t pos = 0; pos < text.size(); pos += 16) {
            const __m128i bytes = LoadSixteen(text.data() + pos, text.size() - pos);
            if (to != nullptr)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to + pos), bytes);
            // As signed bytes: 0x80 and above are negative, 0xC0 is -64.
            const __m128i high = _mm_cmplt_epi8(bytes, zero);
            const __m128i continuation = _mm_cmplt_epi8(bytes, _mm_set1_epi8(-64));
            const __m128i lead = _mm_andnot_si128(continuation, high);
            const __m128i control =
                _mm_or_si128(_mm_andnot_si128(high, _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20))),
                             _mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x7F)));
            __m128i plain = zero;
            for (const SixteenRun& run : sixteenRuns_)
                plain = _mm_or_si128(plain, _mm_and_si128(_mm_cmpgt_epi8(bytes, run.below),
                                                          _mm_cmplt_epi8(bytes, run.end)));
            const auto leads = static_cast<unsigned>(_mm_movemask_epi8(lead));
            const auto followers = static_cast<unsigned>(_mm_movemask_epi8(continuation));
            wrong |= static_cast<unsigned>(
                _mm_movemask_epi8(_mm_or_si128(control, _mm_andnot_si128(plain, lead))));
            // Each continuation byte right after a lead byte, and only there.
            wrong |= followers ^ (((leads << 1) | carried) & 0xFFFFu);
            carried = leads >> 15;
            continuations = _mm_add_epi64(
                continuations, _mm_sad_epu8(_mm_and_si128(continuation, _mm_set1_epi8(1)), zero));
        }
        if (wrong != 0 || carried != 0)
            return std::nullopt;
        const auto counted = static_cast<std::uint64_t>(_mm_cvtsi128_si64(continuations)) +
                             static_cast<std::uint64_t>(_mm_cvtsi128_si64(
                                 _mm_unpackhi_epi64(continuations, continuations)));
        return text.size() - counted;
    }

    [[gnu::always_inline]] static __m128i LoadSixteen(const char* at, std::size_t count) {
        return words::LoadSixteen(at, count, words::EachByte * ' ');
    }
#endif

    std::optional<std::size_t> PlainWidthByWords(std::string_view text, char* to) const {
        using namespace words;
        std::uint64_t wrong = 0;
        std::size_t continuations = 0;
        TwoByteUtf8 utf8;
        EachWord(
            text, EachByte * ' ', [&](std::uint64_t word) __attribute__((always_inline)) {
                if (to != nullptr) {
                    std::memcpy(to, &word, sizeof word);
                    to += sizeof word;
                }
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
#if defined(__SSE2__)
    // The same runs as signed bytes: a lead byte of the run lies above below and under end.
    struct SixteenRun {
        __m128i below;
        __m128i end;
    };
    std::array<SixteenRun, 2> sixteenRuns_{};
#endif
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
    WidthLookup& widths = Widths();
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

// The byte kinds of the locale's plain names, or nothing where its charset is not UTF-8.
[[gnu::always_inline]] inline const ByteKinds* PlainKinds() {
    static const std::optional<ByteKinds> kinds =
        LocaleIsUtf8() ? std::optional<ByteKinds>(std::in_place, Widths()) : std::nullopt;
    return kinds ? &*kinds : nullptr;
}

// The width of a text of valid UTF-8 that SafeDisplayText keeps as it is, each character of the
// first plane; nothing for any other. CJK and Hangul names (a twentieth of the made-up lists) took
// the safe copy and a second decoding to measure it, more than the plain names' test altogether.
std::optional<std::size_t> KeptUtf8Width(std::string_view text) {
    WidthLookup& widths = Widths();
    std::size_t width = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            if (IsControl(lead))
                return std::nullopt;
            ++width;
            ++i;
            continue;
        }
        Utf8Char character;
        // Most such names are three-byte letters whose lead byte (E1 to EC, EE, EF) takes any
        // continuation bytes: decoded here rather than by a call for each.
        if (lead >= 0xE1 && lead != 0xED && lead <= 0xEF && i + 2 < text.size() &&
            (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80 &&
            (static_cast<unsigned char>(text[i + 2]) & 0xC0) == 0x80) {
            character = {((lead & 0x0Fu) << 12) |
                             ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6) |
                             (static_cast<unsigned char>(text[i + 2]) & 0x3Fu),
                         3};
        } else {
            character = DecodeUtf8(text.substr(i));
        }
        if (character.length == 0 || character.code >= WidthLookup::KnownCodes)
            return std::nullopt;
        const std::uint8_t kept = widths.KeptWidth(character.code);
        if ((kept & WidthLookup::Replaced) != 0)
            return std::nullopt;
        width += kept;
        i += character.length;
    }
    return width;
}

// The width of a text shown as it is, found with at most one look at each byte; nothing for any
// other. With a place to copy to, the text (and up to seven spaces after it) goes there too, in
// whole words, whatever the answer.
[[gnu::always_inline]] inline std::optional<std::size_t> PlainWidth(std::string_view text,
                                                                    char* to = nullptr) {
    if (const ByteKinds* kinds = PlainKinds())
        return kinds->PlainWidth(text, to);
    if (!IsPrintableAscii(text))
        return std::nullopt;
    if (to != nullptr && !text.empty())
        std::memcpy(to, text.data(), text.size());
    return text.size();
}

// plainTried: the caller found the cell not plain already.
Shown ShownCell(std::string_view cell, bool plainTried = false) {
    if (!plainTried)
        if (const auto width = PlainWidth(cell))
            return {cell, *width, std::nullopt};
    if (PlainKinds() != nullptr)
        if (const auto width = KeptUtf8Width(cell))
            return {cell, *width, std::nullopt};
    Shown shown{cell, 0, SafeDisplayText(cell)};
    shown.width = DisplayWidth(*shown.safe);
    return shown;
}

// The eight bytes of a number below 10^8 (10^7 when negative) aligned right, spaces before it,
// and its size.
std::uint64_t RightAlignedNumber(std::uint64_t magnitude, bool negative, std::size_t& size) {
    constexpr std::uint64_t Spaces = words::EachByte * ' ';
    const std::uint64_t digits = words::EightDigits(magnitude);
    const unsigned zeros = words::LeadingZeroDigits(digits);
    std::uint64_t word = digits | (words::EachByte * '0');
    if (zeros > 0) {
        const std::uint64_t before = ~std::uint64_t{0} >> (64 - 8 * zeros);
        word = (word & ~before) | (Spaces & before);
    }
    size = 8 - zeros;
    if (negative) {
        const unsigned shift = 8 * (zeros - 1);
        word = (word & ~(std::uint64_t{0xFF} << shift)) | (std::uint64_t{'-'} << shift);
        ++size;
    }
    return word;
}

// Spaces at to[0, count), eight at a time: there is room up to count rounded up to eight.
[[gnu::always_inline]] inline void PutSpaces(char* to, std::size_t count) {
    constexpr std::uint64_t Spaces = words::EachByte * ' ';
    for (std::size_t i = 0; i < count; i += sizeof Spaces)
        std::memcpy(to + i, &Spaces, sizeof Spaces);
}

} // namespace

Table::Table(std::vector<Column> columns, std::string& out)
    : columns_(std::move(columns)), out_(&out) {
    for (std::size_t column = 0; column < columns_.size(); ++column) {
        Place place;
        place.width = std::max(columns_[column].minWidth, ShownCell(columns_[column].header).width);
        place.separator = column > 0 ? 2 : 0;
        place.right = columns_[column].align == Align::Right;
        place.last = column + 1 == columns_.size();
        place.padded = !place.right && !place.last;
        places_.push_back(place);
    }
}

Table Table::WritingTo(std::string& out, std::size_t firstColumn) const {
    Table copy = *this;
    copy.out_ = &out;
    copy.nextColumn_ = firstColumn;
    copy.firstColumn_ = firstColumn;
    copy.rowSize_ = 0;
    return copy;
}

void Table::Widen(const Table& other) {
    for (std::size_t column = 0; column < places_.size(); ++column)
        Widen(column, other.places_[column].width);
}

void Table::Widen(std::size_t column, std::size_t width) {
    places_[column].width = std::max(places_[column].width, width);
}

void Table::Measure(std::size_t column, std::string_view text) {
    // No character is shown in more columns than it has bytes: most cells of a long column need
    // no measuring once its widest is known.
    if (text.size() > places_[column].width)
        Widen(column, ShownCell(text).width);
}

void Table::Measure(std::size_t column, std::int64_t number) {
    // Rank measures two numbers a row, nearly all of which fit the width already: that is one
    // comparison with a power of ten.
    constexpr const auto& Powers = decimal::PowersOfTen;
    const std::size_t sign = number < 0 ? 1 : 0;
    const std::size_t width = places_[column].width;
    const std::uint64_t magnitude =
        number < 0 ? 0 - static_cast<std::uint64_t>(number) : static_cast<std::uint64_t>(number);
    if (width > sign && width - sign < Powers.size() && magnitude < Powers[width - sign])
        return;
    // The count of digits (and the sign) without writing them.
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
    bool plainTried = false;
    if (AddPlainName(cell, plainTried))
        return;
    const Shown shown = ShownCell(cell, plainTried);
    AddShown(shown.Text(), shown.width);
}

void Table::Add(std::int64_t number) {
    const Place& place = places_[nextColumn_];
    const std::uint64_t magnitude =
        number < 0 ? 0 - static_cast<std::uint64_t>(number) : static_cast<std::uint64_t>(number);
    // Most numbers of a long table (positions, offsets, percentages) take at most eight
    // characters, aligned right: their text is made in the last bytes of a word of spaces and
    // stored as its cell's end. Rank writes five a row; text, padding and copy apart took 105
    // instructions a number.
    if (place.right && magnitude < (number < 0 ? 10'000'000u : 100'000'000u)) {
        std::size_t size = 0;
        const std::uint64_t word = RightAlignedNumber(magnitude, number < 0, size);
        const std::size_t cell = place.separator + std::max(place.width, size);
        // The word may begin before the cell only at the row's start, in the room before it.
        if (rowSize_ + cell + 1 <= RowBytes && (cell >= sizeof word || rowSize_ == 0)) {
            char* at = RowStart() + rowSize_;
            PutSpaces(at, cell >= sizeof word ? cell - sizeof word : 0);
            std::memcpy(at + cell - sizeof word, &word, sizeof word);
            rowSize_ += cell;
            EndCell(place.last);
            return;
        }
    }
    AddLongNumber(number);
}

// Apart from the short numbers' path, so that theirs saves no registers it does not use.
[[gnu::noinline]] void Table::AddLongNumber(std::int64_t number) {
    const std::uint64_t magnitude =
        number < 0 ? 0 - static_cast<std::uint64_t>(number) : static_cast<std::uint64_t>(number);
    // Two digits at a time from the back: std::to_chars took 90 instructions a row's position.
    char digits[24];
    char* const end = digits + sizeof digits;
    char* first = end;
    std::uint64_t rest = magnitude;
    for (; rest >= 100; rest /= 100) {
        first -= 2;
        iso_date::PutPair(first, static_cast<unsigned>(rest % 100));
    }
    if (rest >= 10) {
        first -= 2;
        iso_date::PutPair(first, static_cast<unsigned>(rest));
    } else {
        *--first = static_cast<char>('0' + rest);
    }
    if (number < 0)
        *--first = '-';
    const auto size = static_cast<std::size_t>(end - first);
    AddShown(std::string_view(first, size), size);
}

void Table::AddPlain(std::string_view cell) {
    AddShown(cell, cell.size());
}

void Table::AddWritten(std::string_view cells, std::size_t count) {
    if (rowSize_ + cells.size() <= RowBytes) {
        if (!cells.empty())
            std::memcpy(RowStart() + rowSize_, cells.data(), cells.size());
        rowSize_ += cells.size();
    } else {
        FlushRow();
        out_->append(cells);
    }
    nextColumn_ += count;
    if (nextColumn_ >= places_.size()) {
        nextColumn_ = firstColumn_;
        FlushRow();
    }
}

// Most cells of a long table are names: each is looked at and copied in one pass over its bytes.
[[gnu::always_inline]] inline bool Table::AddPlainName(std::string_view cell, bool& tried) {
    const Place& place = places_[nextColumn_];
    // A cell aligned right is measured before it is placed; one that might not fit the row's room
    // (its bytes and at most its column's width of padding) goes the long way.
    if (place.right || rowSize_ + place.separator + cell.size() + place.width + 1 > RowBytes)
        return false;
    char* at = RowStart() + rowSize_;
    PutSpaces(at, place.separator);
    const std::optional<std::size_t> shown = PlainWidth(cell, at + place.separator);
    tried = true;
    if (!shown)
        return false;
    const std::size_t padding = place.padded ? place.width - std::min(place.width, *shown) : 0;
    PutSpaces(at + place.separator + cell.size(), padding);
    rowSize_ += place.separator + cell.size() + padding;
    EndCell(place.last);
    return true;
}

// Inlined into each kind of cell: a call a cell cost as much as the work of a short one.
[[gnu::always_inline]] inline void Table::AddShown(std::string_view text, std::size_t width) {
    const Place& place = places_[nextColumn_];
    const std::size_t padding = place.width - std::min(place.width, width);
    const std::size_t before = place.separator + (place.right ? padding : 0);
    const std::size_t after = place.padded ? padding : 0;
    const std::size_t end = rowSize_ + before + text.size() + after;
    if (end + 1 > RowBytes || text.size() > 16) [[unlikely]] {
        AddLongCell(text, width);
        return;
    }
    char* at = RowStart() + rowSize_;
    PutSpaces(at, before);
    CopyShort(at + before, text.data(), text.size());
    PutSpaces(at + before + text.size(), after);
    rowSize_ = end;
    EndCell(place.last);
}

[[gnu::noinline]] void Table::AddLongCell(std::string_view text, std::size_t width) {
    const Place& place = places_[nextColumn_];
    const std::size_t padding = place.width - std::min(place.width, width);
    const std::size_t before = place.separator + (place.right ? padding : 0);
    const std::size_t cell = before + text.size() + (place.padded ? padding : 0);
    if (rowSize_ + cell + 1 > RowBytes)
        FlushRow();
    if (cell + 1 > RowBytes) {
        // A cell longer than the row's room (a very long name) goes straight into out.
        const std::size_t at = out_->size();
        out_->append(cell, ' ');
        if (!text.empty())
            std::memcpy(out_->data() + at + before, text.data(), text.size());
        if (place.last)
            *out_ += '\n';
        nextColumn_ = place.last ? firstColumn_ : nextColumn_ + 1;
        return;
    }
    char* at = RowStart() + rowSize_;
    std::memset(at, ' ', cell);
    if (!text.empty())
        std::memcpy(at + before, text.data(), text.size());
    rowSize_ += cell;
    EndCell(place.last);
}

[[gnu::always_inline]] inline void Table::EndCell(bool last) {
    if (!last) {
        ++nextColumn_;
        return;
    }
    nextColumn_ = firstColumn_;
    RowStart()[rowSize_++] = '\n';
    FlushRow();
}

void Table::FlushRow() {
    out_->append(RowStart(), rowSize_);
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
