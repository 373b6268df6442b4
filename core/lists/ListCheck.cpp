#include "ListCheck.h"

#include "CaseCompare.h"
#include "DateText.h"
#include "DecimalWords.h"
#include "Errors.h"
#include "Parallel.h"
#include "SafeText.h"
#include "ShortCopy.h"
#include "Translate.h"
#include "Utf8.h"

#include <langinfo.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace keldora {

using namespace std::chrono;

std::string_view ProblemKindName(ProblemKind kind) {
    switch (kind) {
    case ProblemKind::MarkedFile:
        return "byte_order_mark";
    case ProblemKind::BytesAfterNul:
        return "bytes_after_nul";
    case ProblemKind::LengthsDiffer:
        return "lengths_differ";
    case ProblemKind::EmptyName:
        return "empty_name";
    case ProblemKind::ControlCharacter:
        return "control_character";
    case ProblemKind::DateDoesNotRead:
        return "date_does_not_read";
    case ProblemKind::DateInFuture:
        return "date_in_future";
    case ProblemKind::SameName:
        return "same_name";
    case ProblemKind::SamePerson:
        return "same_person";
    }
    return "unknown";
}

std::string ShownEntry(std::string_view entry) {
    if (std::none_of(entry.begin(), entry.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return byte < 0x20 || byte == 0x7F;
        }))
        return SafeDisplayText(entry);
    std::string shown;
    shown.reserve(entry.size());
    for (const char c : entry) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        } else {
            shown += c;
        }
    }
    return SafeDisplayText(shown);
}

namespace {

// Which texts ShownEntry gives as they are, so that most names go into a message without being
// decoded again (which took a fifth of a long report's time): printable ASCII and, where the
// locale's charset is UTF-8, the two-byte characters (Latin with accents, Greek, Cyrillic, ...)
// that SafeDisplayText keeps, each asked of it once.
class PlainTexts {
public:
    PlainTexts() : utf8_(std::strcmp(::nl_langinfo(CODESET), "UTF-8") == 0) {
        if (!utf8_)
            return;
        for (unsigned code = 0x80; code < 0x800; ++code) {
            const char bytes[2]{static_cast<char>(0xC0 | (code >> 6)),
                                static_cast<char>(0x80 | (code & 0x3F))};
            const std::string_view character(bytes, sizeof bytes);
            if (SafeDisplayText(character) == character) {
                const unsigned pair =
                    static_cast<unsigned>((static_cast<unsigned char>(bytes[0]) << 8) |
                                          static_cast<unsigned char>(bytes[1]));
                kept_[pair / 64] |= std::uint64_t{1} << (pair % 64);
            }
        }
    }

    bool Plain(std::string_view text) const {
        constexpr std::uint64_t EachByte = 0x0101010101010101;
        std::size_t pos = 0;
        for (; pos + 8 <= text.size(); pos += 8) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + pos, sizeof word);
            // None above 0x7F, below 0x20 (the subtraction borrows) or 0x7F (the addition
            // carries): eight printable ASCII bytes.
            if (((word | ((word - EachByte * 0x20) & ~word) | (word + EachByte)) &
                 (EachByte * 0x80)) != 0)
                break;
        }
        while (pos < text.size()) {
            const auto byte = static_cast<unsigned char>(text[pos]);
            if (byte < 0x80) {
                if (static_cast<unsigned char>(byte - 0x20) >= 0x5F)
                    return false;
                ++pos;
                continue;
            }
            if (pos + 1 == text.size())
                return false;
            const unsigned pair =
                static_cast<unsigned>((byte << 8) | static_cast<unsigned char>(text[pos + 1]));
            if ((kept_[pair / 64] >> (pair % 64) & 1) == 0)
                return false;
            pos += 2;
        }
        return true;
    }

    // The same for any text, asked of ShownEntry where Plain cannot tell: for a group's first
    // name, whose repeats are then shown as it stands too (the names of three-byte characters,
    // CJK and others, were made safe again at every repeat). Valid UTF-8 only, as a plain text is.
    bool ShownAsItStands(std::string_view text) const {
        if (Plain(text))
            return true;
        return utf8_ && IsValidUtf8(text) && ShownEntry(text) == text;
    }

private:
    bool utf8_;
    // Each two-byte sequence that SafeDisplayText keeps, by its bytes (the lead byte's 256
    // sequences in four words): none unless the charset is UTF-8.
    std::array<std::uint64_t, 256 * 256 / 64> kept_{};
};

// Copies count bytes in blocks of 16, reading and writing up to 15 bytes past the end of
// each: for texts kept with that much room after them, a few moves in place of a call.
[[gnu::always_inline]] inline void CopyInBlocks(char* to, const char* from, std::size_t count) {
    for (std::size_t at = 0; at < count; at += 16)
        std::memcpy(to + at, from + at, 16);
}

// The room CopyInBlocks needs after a text.
constexpr std::size_t BlockRoom = 16;

// A position's digits, without an allocation, with BlockRoom after them. They are made in
// registers and stored at once: a line's writer reads them straight back in blocks of 16, and a
// block over digits stored one at a time waits until those stores are done (each line of a long
// report waited twice).
class Decimal {
public:
    explicit Decimal(std::size_t number) { Set(number); }
    // The next number's digits, as a report goes from one position to the next: most often only
    // the last digit changes.
    void Next() {
        const std::size_t lastShift = 8 * (length_ - 1);
        if (length_ <= 8 && (first_ >> lastShift & 0xFF) != '9') {
            ++number_;
            first_ += std::uint64_t{1} << lastShift;
            Store(first_, 0);
        } else {
            Set(number_ + 1);
        }
    }
    std::string_view Text() const { return {text_, length_}; }

private:
    static constexpr std::uint64_t Eight = 100'000'000;

    void Set(std::size_t number) {
        static_assert(std::endian::native == std::endian::little, "the first byte is the lowest");
        number_ = number;
        if (number < Eight) {
            length_ = DigitCount(number);
            first_ = EightDigits(static_cast<std::uint32_t>(number)) >> (8 * (8 - length_));
            Store(first_, 0);
        } else if (number < Eight * Eight) {
            length_ = DigitCount(number);
            // Sixteen digits with leading zeros, the first in the lowest byte of high, then the
            // zeros shifted out.
            const std::uint64_t high = EightDigits(static_cast<std::uint32_t>(number / Eight));
            const std::uint64_t low = EightDigits(static_cast<std::uint32_t>(number % Eight));
            const std::size_t cut = 8 * (16 - length_); // leading zeros, 0 to 56 bits
            first_ = cut == 0 ? high : (high >> cut) | (low << (64 - cut));
            Store(first_, low >> cut);
        } else { // more than a list can hold; kept correct all the same
            length_ = static_cast<std::size_t>(
                std::to_chars(text_, text_ + sizeof text_, number).ptr - text_);
        }
    }
    // All sixteen bytes in one store.
    void Store(std::uint64_t first, std::uint64_t second) {
        decimal::StoreSixteen(text_, first, second);
    }
    static std::size_t DigitCount(std::uint64_t number) {
        // The bits tell the digits but for one: 1233 / 4096 is just above log10(2).
        const auto guess = static_cast<std::size_t>(std::bit_width(number | 1) * 1233) >> 12;
        return guess + ((number | 1) >= decimal::PowersOfTen[guess] ? 1 : 0);
    }
    // The eight digits of number (below 10^8) as ASCII, the first in the lowest byte.
    static std::uint64_t EightDigits(std::uint32_t number) {
        return decimal::EightDigits(number) + 0x3030303030303030;
    }

    // 20 digits at most, and BlockRoom after them
    alignas(16) char text_[32];
    std::size_t length_ = 0;
    std::size_t number_ = 0;
    std::uint64_t first_ = 0; // the first eight bytes of text_
};

// A report's lines written into out's own bytes: out is grown (and filled with zeros) ahead of
// the lines, a stretch at a time, and cut to what was written when done, so that each line's
// pieces are moved in without appending each.
class LineWriter {
public:
    explicit LineWriter(std::string& out) : out_(out), used_(out.size()) {}
    ~LineWriter() { out_.resize(used_); }
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    // Room for count bytes and BlockRoom more: grown a stretch at a time, within the capacity
    // where it will do, so that the zeros are written just before the lines and no more of
    // them than the lines need.
    char* Room(std::size_t count) {
        if (used_ + count + BlockRoom > out_.size()) {
            const std::size_t needed = used_ + count + BlockRoom;
            std::size_t size = std::max(needed, out_.size() + Stretch);
            if (size > out_.capacity())
                size =
                    needed <= out_.capacity() ? out_.capacity() : std::max(needed, 2 * out_.size());
            out_.resize(size);
        }
        return out_.data() + used_;
    }
    void Wrote(const char* end) { used_ = static_cast<std::size_t>(end - out_.data()); }

private:
    static constexpr std::size_t Stretch = std::size_t{1} << 14;

    std::string& out_;
    std::size_t used_;
};

// The values a line of the report leaves room for.
enum Slot : std::size_t {
    PositionSlot, // the position's digits
    EntrySlot,    // the name or date text, as ShownEntry shows it
    OtherSlot,    // the earlier position's digits
    CodeSlot,     // the control character's code
    ReasonSlot,   // why a date text does not read
    Slots
};

using SlotValues = std::array<std::string_view, Slots>;

// The translated patterns of each kind of line, filled by Fill once with a mark in place of each
// value and split there: a million lines are then written without parsing a pattern or
// allocating, the very text Fill gives (it never reads the values it puts in). The marks are
// bytes that no pattern holds; where there are none to spare, each line is filled as a whole.
class ReportLines {
public:
    ReportLines()
        : patterns_{_("position %s"),
                    _("empty name"),
                    _("the name %s holds a control character (%s)"),
                    _("the date text does not read: %s"),
                    _("the birth date %s lies in the future"),
                    _("%s with the same birth date as at %s"),
                    _("the name %s stands at %s too: a lookup by name finds that one")} {
        std::array<bool, 256> used{};
        for (const char c : std::string_view(": '")) // what Whole puts around the patterns
            used[static_cast<unsigned char>(c)] = true;
        for (const std::string_view pattern : patterns_)
            for (const char c : pattern)
                used[static_cast<unsigned char>(c)] = true;
        std::size_t found = 0;
        for (std::size_t byte = 1; byte < used.size() && found < Slots; ++byte)
            if (!used[byte])
                marks_[found++] = static_cast<char>(byte);
        if (found < Slots)
            return;
        SlotValues marks;
        for (std::size_t slot = 0; slot < Slots; ++slot)
            marks[slot] = std::string_view(&marks_[slot], 1);
        for (std::size_t kind = 0; kind < Kinds; ++kind) {
            Split(kind, Whole(kind, marks));
            longest_ = std::max(longest_, lines_[kind].literals.size() + 2 * 20 + 1);
        }
        split_ = true;
    }

    // Whether the line's own text, all but its values, is valid UTF-8.
    bool Utf8(ProblemKind kind) const { return split_ && lines_[KindIndex(kind)].utf8; }

    // The most bytes a line of any kind takes but for its values, and two positions' digits.
    std::size_t LongestLine() const { return longest_; }

    // The line of a person's problem (EmptyName to SameName), appended to out.
    void AppendTo(std::string& out, ProblemKind kind, const SlotValues& values) const {
        const std::size_t index = KindIndex(kind);
        if (!split_) {
            out += Whole(index, values);
            return;
        }
        const Line& line = lines_[index];
        for (const Piece& piece : line.pieces) {
            out.append(line.literals, piece.start, piece.length);
            out += values[piece.slot];
        }
        out.append(line.literals, line.tailStart, line.tailLength);
    }
    // The same line and then '\n', written by out. The values in padded slots have BlockRoom
    // after them.
    void WriteLine(LineWriter& out, ProblemKind kind, const SlotValues& values,
                   const std::array<bool, Slots>& padded) const {
        const std::size_t index = KindIndex(kind);
        if (!split_) {
            const std::string whole = Whole(index, values) + '\n';
            char* const to = out.Room(whole.size());
            std::memcpy(to, whole.data(), whole.size());
            out.Wrote(to + whole.size());
            return;
        }
        const Line& line = lines_[index];
        std::size_t most = line.literals.size();
        for (const Piece& piece : line.pieces)
            most += values[piece.slot].size();
        char* to = out.Room(most + 1);
        const char* const literals = line.literals.data();
        for (const Piece& piece : line.pieces) {
            CopyInBlocks(to, literals + piece.start, piece.length);
            to += piece.length;
            const std::string_view value = values[piece.slot];
            if (padded[piece.slot])
                CopyInBlocks(to, value.data(), value.size());
            else
                CopyShort(to, value.data(), value.size());
            to += value.size();
        }
        CopyInBlocks(to, literals + line.tailStart, line.tailLength);
        to += line.tailLength;
        *to++ = '\n';
        out.Wrote(to);
    }

private:
    static constexpr std::size_t Kinds = 6;

    struct Piece {
        std::size_t start; // the literal text before the value, in literals
        std::size_t length;
        std::size_t slot; // which value follows it
    };
    struct Line {
        std::string literals; // with BlockRoom bytes after the last
        std::vector<Piece> pieces;
        std::size_t tailStart = 0; // the literal text after the last value
        std::size_t tailLength = 0;
        bool utf8 = false;
    };

    static std::size_t KindIndex(ProblemKind kind) {
        switch (kind) {
        case ProblemKind::ControlCharacter:
            return 1;
        case ProblemKind::DateDoesNotRead:
            return 2;
        case ProblemKind::DateInFuture:
            return 3;
        case ProblemKind::SamePerson:
            return 4;
        case ProblemKind::SameName:
            return 5;
        default:
            return 0; // EmptyName
        }
    }

    // The line as a message says it: where, then what, each entry between quotes.
    std::string Whole(std::size_t kind, const SlotValues& values) const {
        std::string line = Fill(patterns_[0], {values[PositionSlot]}) + ": ";
        const std::string entry = "'" + std::string(values[EntrySlot]) + "'";
        switch (kind) {
        case 0:
            return line + patterns_[1];
        case 1:
            return line + Fill(patterns_[2], {entry, values[CodeSlot]});
        case 2:
            return line + Fill(patterns_[3], {values[ReasonSlot]});
        case 3:
            return line + Fill(patterns_[4], {entry});
        default:
            return line +
                   Fill(patterns_[kind + 1], {entry, Fill(patterns_[0], {values[OtherSlot]})});
        }
    }

    void Split(std::size_t kind, const std::string& marked) {
        Line& line = lines_[kind];
        // Split at ASCII marks, each literal is valid where the whole is.
        line.utf8 = IsValidUtf8(marked);
        std::size_t start = 0;
        for (std::size_t at; (at = marked.find_first_of(std::string_view(marks_.data(), Slots),
                                                        start)) != std::string::npos;
             start = at + 1) {
            line.pieces.push_back(
                {line.literals.size(), at - start,
                 static_cast<std::size_t>(std::find(marks_.begin(), marks_.end(), marked[at]) -
                                          marks_.begin())});
            line.literals.append(marked, start, at - start);
        }
        line.tailStart = line.literals.size();
        line.literals.append(marked, start);
        line.tailLength = line.literals.size() - line.tailStart;
        line.literals.append(BlockRoom, '\0');
    }

    std::array<std::string, 7> patterns_; // position, then one for each kind of line
    std::array<char, Slots> marks_{};
    bool split_ = false;
    std::size_t longest_ = 128; // a guess where the lines are not split

    std::array<Line, Kinds> lines_;
};

} // namespace

// Each pattern is looked up once for the whole report: a list that repeats its names has a
// problem at nearly every position.
struct ListChecker::Messages {
    PlainTexts plain;
    ReportLines lines;
};

ListChecker::~ListChecker() = default;

namespace {

// Below any day a date text reads as (its year is a short), and small enough to be doubled.
constexpr std::int32_t NoDay = -(std::int32_t{1} << 30);
constexpr std::size_t NoPosition = SIZE_MAX;

// A name's link: 0 for none, else the earlier position plus one, with SamePersonBit when the
// date is the same too.
constexpr std::uint32_t SamePersonBit = std::uint32_t{1} << 31;
constexpr std::size_t MaxLinked = SamePersonBit - 2;

constexpr std::size_t MinPiece = std::size_t{1} << 14;

// The names are sorted into parts by their hash's top bits, each part a table of its own that
// one thread fills, reading the list in order, so that every name finds its group's first
// position and the first earlier one with the same day. The parts are small enough for each
// table to stay in the caches: about 4,000 names each.
int PartBitsFor(std::size_t names) {
    return std::clamp(static_cast<int>(std::bit_width(names / 4096)), 4, 12);
}

std::size_t TableSize(std::size_t entries) {
    // At most 5/8 full.
    return std::bit_ceil(std::max<std::size_t>(16, entries + entries / 2 + entries / 8 + 1));
}

// How many names ahead of the one linked each name's record and offsets, then its hash's slot
// and its bytes, are asked for.
constexpr std::size_t BytesAhead = 48;
constexpr std::size_t OffsetsAhead = BytesAhead / 2;

struct Group {
    std::uint32_t hash = 0;
    std::uint32_t firstPlusOne = 0; // 0 for an empty slot
    std::int32_t firstDay = 0;
    std::uint32_t firstName : 31 = 0; // the first name's place in the part's copy of them
    std::uint32_t firstPlain : 1 = 0; // whether the first name is shown as it stands
};

struct Repeat {
    std::uint32_t firstPlusOne = 0;
    std::int32_t day = 0;
    std::uint32_t positionPlusOne = 0; // 0 for an empty slot
};

std::uint32_t Mix(std::uint64_t key) {
    key *= 0x9E3779B97F4A7C15;
    return static_cast<std::uint32_t>(key >> 32);
}

} // namespace

ListChecker::ListChecker(const PeopleLists& lists, const ShortDateFormat& format, int currentYear,
                         year_month_day today)
    : lists_(lists), format_(format), currentYear_(currentYear), today_(today),
      positions_(std::max(lists.nameList.size(), lists.dateList.size())) {
    const EntryList& nameList = lists.nameList;
    const std::size_t names = nameList.size();
    const std::size_t dates = lists.dateList.size();
    if (names > MaxLinked)
        throw EKeldoraError(
            Fill(_("Too many names to check: at most %s"), {std::to_string(MaxLinked)}));
    const CaseFolding folding;
    // Every record is set below, once: they are left unset until then, on huge pages. Fresh
    // memory is what costs most here (the system zeroes each new page), so the passes share
    // what they can: a name's link holds its hash until it is linked.
    people_.resize(positions_);
    const int partBits = PartBitsFor(names);
    const std::size_t parts = std::size_t{1} << partBits;
    const auto partOf = [partBits](std::uint32_t hash) {
        return static_cast<std::size_t>(hash >> (32 - partBits));
    };
    // Each position's date and name read in one pass, in pieces on the processor's cores. Each
    // piece then sorts its names' positions by part, in its own stretch of one array, so that
    // a part's positions are the pieces' runs of it in turn, in the list's order. There are a
    // few pieces for each thread, each taken by the next thread free: on a busy machine a
    // thread that waits for its core then holds up only its own piece, not a whole share.
    const std::size_t readers = ThreadsFor(positions_, MinPiece);
    const std::size_t pieces = std::max(readers, std::min(4 * readers, positions_ / MinPiece));
    const std::size_t pieceSize = (positions_ + pieces - 1) / pieces;
    std::atomic<std::size_t> nextPiece = 0;
    // Per piece and part: where the piece's run of the part begins, then where it ends.
    std::vector<std::uint32_t> runs(pieces * (parts + 1));
    ListBuffer<std::uint32_t> order;
    order.resize(names);
    // The patterns are looked up meanwhile, on a thread of their own (a millisecond: each
    // two-byte character is asked of SafeDisplayText).
    const auto readPiece = [&](std::size_t piece) {
        const std::size_t begin = std::min(positions_, piece * pieceSize);
        const std::size_t end = std::min(positions_, begin + pieceSize);
        for (std::size_t position = begin; position < std::min(end, dates); ++position) {
            std::int32_t day = NoDay;
            try {
                day = static_cast<std::int32_t>(
                    sys_days{ParseDateTextDay(lists.dateList[position], format, currentYear)}
                        .time_since_epoch()
                        .count());
            } catch (const EConvertError&) {
            }
            people_[position].dayAndPlain = 2 * day;
        }
        for (std::size_t position = std::max(begin, dates); position < end; ++position)
            people_[position].dayAndPlain = 2 * NoDay;
        std::uint32_t* const run = runs.data() + piece * (parts + 1);
        const std::size_t ownEnd = std::min(end, names);
        for (std::size_t position = std::min(begin, names); position < ownEnd; ++position) {
            const std::uint32_t hash = folding.Hash(nameList[position]);
            people_[position].link = hash;
            ++run[partOf(hash) + 1];
        }
        for (std::size_t position = std::max(begin, names); position < end; ++position)
            people_[position].link = 0;
        run[0] = static_cast<std::uint32_t>(std::min(begin, names));
        for (std::size_t part = 0; part < parts; ++part)
            run[part + 1] += run[part];
        // run[part] is now where the part's run begins; it is moved on to where it ends (where
        // the next one began).
        for (std::size_t position = std::min(begin, names); position < ownEnd; ++position)
            order[run[partOf(people_[position].link)]++] = static_cast<std::uint32_t>(position);
    };
    RunAtOnce(readers + 1, [&](std::size_t reader) {
        if (reader == readers)
            messages_ = std::make_unique<const Messages>();
        for (std::size_t piece; (piece = nextPiece++) < pieces;)
            readPiece(piece);
    });
    // The parts too go to the next thread free.
    std::atomic<std::size_t> nextPart = 0;
    RunAtOnce(ThreadsFor(names, MinPiece), [&](std::size_t) {
        // Per name: its group's first position plus one and that one's day, by hash (several
        // groups may share one). Per repeat of a group on a day of its own: the group, the day
        // and the position plus one. Each thread's tables serve each part it takes in turn.
        // In huge pages: a made-up list's parts hold up to 45,000 names (many alike), each
        // thread's tables a few megabytes, which in 4 KiB pages were eleven thousand page faults
        // at ten million people, and as many pages to give back at the end.
        ListBuffer<Group> groups;
        ListBuffer<Repeat> repeats;
        // The bytes of each group's first name, side by side: compared with every repeat, they
        // stay in the caches, where the list's own copies lie far apart.
        EntryList firstNames;
        const auto linkPart = [&](const std::uint32_t* own, std::size_t count) {
            const std::size_t size = TableSize(count);
            const std::size_t mask = size - 1;
            if (groups.size() < size) {
                // Cleared below anyway: nothing to copy over.
                groups.clear();
                repeats.clear();
                groups.resize(size);
                repeats.resize(size);
            }
            // An empty slot is all zeros: cleared by memset in long moves, where filling the slots
            // one by one stored each field apart (a twentieth of the linking on one core).
            static_assert(std::is_trivially_copyable_v<Group> &&
                          std::is_trivially_copyable_v<Repeat>);
            std::memset(static_cast<void*>(groups.data()), 0, size * sizeof(Group));
            std::memset(static_cast<void*>(repeats.data()), 0, size * sizeof(Repeat));
            firstNames.clear();
            const auto link = [&](std::size_t position) {
                Person& person = people_[position];
                const std::uint32_t hash = person.link;
                const std::string_view name = nameList[position];
                std::size_t at = hash & mask;
                // Whether the name is shown as it stands is asked once for each group's bytes
                // (it was a tenth of the check's time for each name): a repeat written alike is
                // shown alike.
                bool plain = false;
                for (; groups[at].firstPlusOne != 0; at = (at + 1) & mask) {
                    if (groups[at].hash != hash)
                        continue;
                    const std::string_view firstName = firstNames[groups[at].firstName];
                    if (firstName == name) {
                        plain = groups[at].firstPlain != 0;
                        break;
                    }
                    if (folding.Equal(firstName, name)) {
                        plain = messages_->plain.ShownAsItStands(name);
                        break;
                    }
                }
                const std::int32_t day = person.Day();
                if (groups[at].firstPlusOne == 0) {
                    plain = messages_->plain.ShownAsItStands(name);
                    if (plain)
                        person.dayAndPlain |= 1;
                    groups[at].hash = hash;
                    groups[at].firstPlusOne = static_cast<std::uint32_t>(position + 1);
                    groups[at].firstDay = day;
                    groups[at].firstName =
                        static_cast<std::uint32_t>(firstNames.size()) & ~SamePersonBit;
                    groups[at].firstPlain = plain ? 1 : 0;
                    firstNames.push_back(name);
                    person.link = 0;
                    return;
                }
                if (plain)
                    person.dayAndPlain |= 1;
                const std::uint32_t first = groups[at].firstPlusOne - 1;
                if (day == NoDay) {
                    person.link = first + 1;
                    return;
                }
                // The group's first position is the earliest of all; the table holds the later
                // ones, each the first of its day.
                if (groups[at].firstDay == day) {
                    person.link = (first + 1) | SamePersonBit;
                    return;
                }
                const std::uint32_t key = Mix((static_cast<std::uint64_t>(first) << 32) |
                                              static_cast<std::uint32_t>(day));
                std::size_t slot = key & mask;
                for (; repeats[slot].positionPlusOne != 0; slot = (slot + 1) & mask)
                    if (repeats[slot].firstPlusOne == first + 1 && repeats[slot].day == day)
                        break;
                if (repeats[slot].positionPlusOne != 0) {
                    person.link = repeats[slot].positionPlusOne | SamePersonBit;
                } else {
                    repeats[slot] = {first + 1, day, static_cast<std::uint32_t>(position + 1)};
                    person.link = first + 1;
                }
            };
            // A part's names lie far apart in the list: each is asked for ahead of its turn, its
            // record and offsets first and then, once those are in, its hash's slot and bytes.
            for (std::size_t i = 0; i < count + BytesAhead; ++i) {
                if (i < count) {
                    nameList.PrefetchOffsets(own[i]);
                    __builtin_prefetch(&people_[own[i]], 1);
                }
                if (i >= OffsetsAhead && i - OffsetsAhead < count) {
                    const std::size_t position = own[i - OffsetsAhead];
                    // Both ends: a name often crosses into the next cache line.
                    const std::string_view name = nameList[position];
                    __builtin_prefetch(name.data());
                    __builtin_prefetch(name.data() + name.size());
                    __builtin_prefetch(&groups[people_[position].link & mask]);
                }
                if (i >= BytesAhead)
                    link(own[i - BytesAhead]);
            }
        };
        // A part's runs side by side, a few thousand positions, in the caches.
        std::vector<std::uint32_t> own;
        for (std::size_t part; (part = nextPart++) < parts;) {
            own.clear();
            for (std::size_t piece = 0; piece < pieces; ++piece) {
                const std::uint32_t* const run = runs.data() + piece * (parts + 1);
                // Each run begins where the one before it ends, the first where the piece does.
                const std::size_t from =
                    part == 0 ? std::min(piece * pieceSize, names) : run[part - 1];
                own.insert(own.end(), order.data() + from, order.data() + run[part]);
            }
            linkPart(own.data(), own.size());
        }
    });
}

std::vector<ListProblem> ListChecker::FileProblems() const {
    std::vector<ListProblem> problems;
    const auto fileProblem = [&problems](ProblemKind kind, const char* file, std::string text) {
        problems.push_back(
            {kind, std::string(file), std::nullopt, std::nullopt, std::string(file) + ": " + text});
    };
    for (const auto& [file, facts] : {std::pair{NameFileName, &lists_.NameFileState()},
                                      std::pair{DateFileName, &lists_.DateFileState()}}) {
        if (facts->byteOrderMark)
            fileProblem(ProblemKind::MarkedFile, file, _("starts with a byte-order mark"));
        if (facts->nulOffset)
            fileProblem(ProblemKind::BytesAfterNul, file,
                        Fill(_("a NUL byte at offset %s: the bytes after it are not loaded, and "
                               "no save may replace it"),
                             {std::to_string(*facts->nulOffset)}));
    }
    const std::size_t names = lists_.nameList.size();
    const std::size_t dates = lists_.dateList.size();
    if (names != dates) {
        const std::size_t shorter = std::min(names, dates);
        const std::size_t longer = std::max(names, dates);
        const std::string where =
            shorter + 1 == longer
                ? Fill(names > dates ? _("position %s has a name but no date text")
                                     : _("position %s has a date text but no name"),
                       {std::to_string(shorter)})
                : Fill(names > dates ? _("positions %s to %s have a name but no date text")
                                     : _("positions %s to %s have a date text but no name"),
                       {std::to_string(shorter), std::to_string(longer - 1)});
        const std::string text =
            Fill(_("%s holds %s entries and %s %s: %s"),
                 {NameFileName, std::to_string(names), DateFileName, std::to_string(dates), where});
        problems.push_back(
            {ProblemKind::LengthsDiffer, std::nullopt, std::nullopt, std::nullopt, text});
    }
    return problems;
}

void ListChecker::ProblemsAt(std::size_t begin, std::size_t end,
                             std::vector<ListProblem>& problems) const {
    ProblemsAt(begin, end, [&problems](const PersonProblem& problem) {
        problems.push_back({problem.kind, std::nullopt, problem.position, problem.firstPosition,
                            std::string(problem.message)});
    });
}

void ListChecker::ProblemsAt(std::size_t begin, std::size_t end,
                             const std::function<void(const PersonProblem&)>& tell) const {
    // Kept from one problem to the next: a list that repeats its names has a problem at nearly
    // every position, and a line's texts then cost no allocation of their own.
    std::string message;
    EachProblem(begin, end,
                [&](ProblemKind kind, std::size_t position, std::size_t first,
                    const ReportLines& lines, const SlotValues& values, bool asItStands) {
                    message.clear();
                    lines.AppendTo(message, kind, values);
                    // A plain entry is printable ASCII and whole two-byte characters, the
                    // positions are digits: the message is UTF-8 where its pattern is.
                    tell(PersonProblem{kind, position,
                                       first == NoPosition ? std::nullopt
                                                           : std::optional<std::size_t>(first),
                                       message, asItStands && lines.Utf8(kind)});
                });
}

void ListChecker::LinesAt(std::size_t begin, std::size_t end, std::string& out) const {
    // Each message put together in place: a copy of each, as ProblemsAt tells them, was a tenth
    // of check's time at a million people.
    // Room for a line of the longest kind at each position, with each name as it stands, made
    // once: a piece's text grown as it is written was moved two or three times, into new
    // memory each time.
    const std::size_t names = lists_.nameList.size();
    std::size_t nameBytes = 0;
    if (begin < std::min(end, names)) {
        const std::string_view first = lists_.nameList[begin];
        const std::string_view last = lists_.nameList[std::min(end, names) - 1];
        nameBytes = static_cast<std::size_t>(last.data() + last.size() - first.data());
    }
    out.reserve(out.size() + nameBytes + (end - begin) * messages_->lines.LongestLine());
    LineWriter writer(out);
    EachProblem(begin, end,
                [&writer](ProblemKind kind, std::size_t, std::size_t, const ReportLines& lines,
                          const SlotValues& values, bool) {
                    constexpr std::array<bool, Slots> padded{true, false, true, false, false};
                    static_assert(PositionSlot == 0 && OtherSlot == 2);
                    lines.WriteLine(writer, kind, values, padded);
                });
}

// Calls write(kind, position, the earlier position or NoPosition, the lines, the values, whether
// the entry among them is plain) for each problem of positions [begin, end), in order.
template <typename Write>
void ListChecker::EachProblem(std::size_t begin, std::size_t end, Write write) const {
    const std::size_t names = lists_.nameList.size();
    const std::size_t dates = lists_.dateList.size();
    const Messages& messages = *messages_;
    std::string shown;
    Decimal digits(begin);
    for (std::size_t position = begin; position < end; ++position, digits.Next()) {
        SlotValues values{};
        values[PositionSlot] = digits.Text();
        // asItStands: the line's entry, if any, is as it stands in the list, plain.
        const auto told = [&](ProblemKind kind, std::size_t first = NoPosition,
                              bool asItStands = true) {
            write(kind, position, first, messages.lines, values, asItStands);
        };
        // The entry as the messages show it: itself where nothing in it needs showing otherwise.
        const auto show = [&](std::string_view entry, bool plain) {
            if (plain)
                return entry;
            shown = ShownEntry(entry);
            return std::string_view(shown);
        };
        std::optional<std::string_view> name;
        if (position < names)
            name = lists_.nameList[position];
        // Most names are plain: they hold no control character, and a repeat shows them as they
        // are.
        bool plainName = false;
        if (name) {
            if (name->empty())
                told(ProblemKind::EmptyName);
            plainName = people_[position].Plain();
            for (std::size_t i = 0; !plainName && i < name->size(); ++i) {
                const auto byte = static_cast<unsigned char>((*name)[i]);
                if (byte < 0x20 || byte == 0x7F) {
                    char code[8];
                    std::snprintf(code, sizeof code, "0x%02X", byte);
                    values[EntrySlot] = show(*name, false);
                    values[CodeSlot] = code;
                    told(ProblemKind::ControlCharacter, NoPosition, false);
                    break;
                }
            }
        }
        if (position < dates) {
            const std::string_view text = lists_.dateList[position];
            if (people_[position].Day() == NoDay) {
                try {
                    ParseDateTextDay(text, format_, currentYear_);
                } catch (const EConvertError& error) {
                    const std::string reason = ShownEntry(error.what());
                    values[ReasonSlot] = reason;
                    told(ProblemKind::DateDoesNotRead, NoPosition, false);
                }
            } else if (sys_days{days{people_[position].Day()}} > today_) {
                const bool plainText = messages.plain.Plain(text);
                values[EntrySlot] = show(text, plainText);
                told(ProblemKind::DateInFuture, NoPosition, plainText);
            }
        }
        const std::uint32_t link = people_[position].link;
        if (!name || link == 0)
            continue;
        const std::size_t first = (link & ~SamePersonBit) - 1;
        const Decimal firstDigits(first);
        values[EntrySlot] = show(*name, plainName);
        values[OtherSlot] = firstDigits.Text();
        told((link & SamePersonBit) != 0 ? ProblemKind::SamePerson : ProblemKind::SameName, first,
             plainName);
    }
}

std::vector<ListProblem> CheckPeopleLists(const PeopleLists& lists, const ShortDateFormat& format,
                                          int currentYear, year_month_day today) {
    const ListChecker checker(lists, format, currentYear, today);
    std::vector<ListProblem> problems = checker.FileProblems();
    checker.ProblemsAt(0, checker.Positions(), problems);
    return problems;
}

} // namespace keldora
