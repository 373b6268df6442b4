#include "JsonLines.h"

#include "Birthdays.h"
#include "Charset.h"
#include "Commands.h"
#include "Translate.h"

#include <nlohmann/json.hpp>

#include "TextWords.h"

#include <langinfo.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace keldora::cli {

namespace {

// A text the library would write as it stands, between quotes: valid UTF-8 with no control
// character, quote or backslash, which is nearly every name and date text. Writing those
// directly instead of through a library object per line made list --json at a million people
// several times faster.
bool WrittenAsItIs(std::string_view value) {
    bool ascii = true;
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || c == '"' || c == '\\')
            return false;
        ascii = ascii && byte < 0x80;
    }
    return ascii || IsValidUtf8(value);
}

// What one look at a text tells of it: whether it needs no escape (no control character, quote
// or backslash), and whether it is all ASCII or else one- and two-byte UTF-8 only.
struct PlainLook {
    bool unescaped = false;
    bool ascii = false;
    bool twoByteUtf8 = false;
};

#if defined(__SSE2__)
// Sixteen bytes at a time: eight at a time took about 200 instructions a name or date text, a
// sixth of rank --json's.
PlainLook LookAt(std::string_view text) {
    const __m128i zero = _mm_setzero_si128();
    __m128i escaped = zero;
    __m128i high = zero;
    __m128i wrongLeads = zero;
    unsigned wrongFollowers = 0;
    unsigned carried = 0; // a lead byte ended the sixteen before
    for (std::size_t pos = 0; pos < text.size(); pos += 16) {
        const __m128i bytes =
            words::LoadSixteen(text.data() + pos, text.size() - pos, words::EachByte * ' ');
        // As signed bytes: 0x80 and above are negative, 0xC0 is -64.
        const __m128i above = _mm_cmplt_epi8(bytes, zero);
        escaped = _mm_or_si128(
            escaped,
            _mm_or_si128(_mm_andnot_si128(above, _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20))),
                         _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')),
                                      _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\')))));
        high = _mm_or_si128(high, above);
        const __m128i continuation = _mm_cmplt_epi8(bytes, _mm_set1_epi8(-64));
        const __m128i lead = _mm_andnot_si128(continuation, above);
        // A lead of two bytes is 0xC2 to 0xDF: 0xC0 and 0xC1 are overlong, 0xE0 and above lead
        // longer sequences.
        wrongLeads = _mm_or_si128(
            wrongLeads,
            _mm_and_si128(lead, _mm_or_si128(_mm_cmplt_epi8(bytes, _mm_set1_epi8(-62)),
                                             _mm_cmpgt_epi8(bytes, _mm_set1_epi8(-33)))));
        const auto leads = static_cast<unsigned>(_mm_movemask_epi8(lead));
        const auto followers = static_cast<unsigned>(_mm_movemask_epi8(continuation));
        // Each continuation byte right after a lead byte, and only there.
        wrongFollowers |= followers ^ (((leads << 1) | carried) & 0xFFFFu);
        carried = leads >> 15;
    }
    return {_mm_movemask_epi8(escaped) == 0, _mm_movemask_epi8(high) == 0,
            _mm_movemask_epi8(wrongLeads) == 0 && wrongFollowers == 0 && carried == 0};
}
#else
PlainLook LookAt(std::string_view text) {
    std::uint64_t escaped = 0;
    std::uint64_t high = 0;
    words::TwoByteUtf8 utf8;
    words::EachWord(text, words::EachByte * ' ', [&](std::uint64_t word) {
        escaped |= words::ControlBytes(word) | words::BytesEqual(word, '"') |
                   words::BytesEqual(word, '\\');
        high |= word & words::HighBits;
        utf8.Look(word);
    });
    return {escaped == 0, high == 0, utf8.Holds()};
}
#endif

// Printable ASCII with no quote or backslash, as the program's own keys are.
bool PlainAscii(std::string_view text) {
    std::uint64_t wrong = 0;
    words::EachWord(text, words::EachByte * ' ', [&](std::uint64_t word) {
        wrong |= words::ControlBytes(word) | words::BytesEqual(word, '"') |
                 words::BytesEqual(word, '\\') | (word & words::HighBits);
    });
    return wrong == 0;
}

// Whether the locale's texts are UTF-8 as they stand (a UTF-8 locale, or C, whose bytes the lists'
// readers pass as UTF-8), as JsonUtf8 takes them.
bool LocaleTextIsUtf8() {
    const char* codeset = ::nl_langinfo(CODESET);
    return std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "ANSI_X3.4-1968") == 0;
}

// text between quotes, appended with one growth of out.
void AppendQuoted(std::string& out, std::string_view text) {
    const std::size_t at = out.size();
    out.resize(at + text.size() + 2);
    char* to = out.data() + at;
    to[0] = '"';
    if (!text.empty())
        std::memcpy(to + 1, text.data(), text.size());
    to[text.size() + 1] = '"';
}

} // namespace

void AppendJsonText(std::string& out, std::string_view value) {
    if (WrittenAsItIs(value)) {
        AppendQuoted(out, value);
        return;
    }
    out += nlohmann::json(std::string(value))
               .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string_view JsonUtf8(std::string_view text, std::string& scratch) {
    static std::atomic<bool> warned{false};
    bool replaced = false;
    const std::string_view utf8 = LocaleTextAsUtf8(text, scratch, replaced);
    if (replaced && !warned.exchange(true)) {
        // The C locale passes the bytes as UTF-8, as the lists' other readers do.
        const std::string charset = LocaleCharset();
        const bool asUtf8 = charset == "UTF-8" || charset == "ANSI_X3.4-1968";
        WriteWarning((asUtf8
                          ? std::string(_("Warning: a name or date text is not valid UTF-8; each "
                                          "byte that does not is written as U+FFFD."))
                          : Fill(_("Warning: a name or date text does not convert from %s to "
                                   "UTF-8; each byte that does not is written as U+FFFD."),
                                 {charset})) +
                     "\n");
    }
    return utf8;
}

JsonLine::~JsonLine() {
    if (!ended_)
        out_.resize(start_);
}

void JsonLine::Flush() {
    out_.append(line_, lineSize_);
    lineSize_ = 0;
}

char* JsonLine::Room(std::size_t size) {
    if (lineSize_ + size > LineBytes) {
        Flush();
        if (size > LineBytes)
            return nullptr;
    }
    char* at = line_ + lineSize_;
    lineSize_ += size;
    return at;
}

void JsonLine::Append(std::string_view text) {
    if (char* at = Room(text.size())) {
        if (!text.empty())
            std::memcpy(at, text.data(), text.size());
    } else {
        out_.append(text);
    }
}

JsonKey::JsonKey(std::string_view key) : key_(key) {
    if (PlainAscii(key_))
        MakeQuoted();
}

void JsonLine::Key(const JsonKey& key) {
    const char before = out_.size() == start_ && lineSize_ == 0 ? '{' : objectOpened_ ? '\0' : ',';
    objectOpened_ = false;
    const std::size_t lead = before != '\0' ? 1 : 0;
    // The separator and the quoted key at once, the key's text copied whole.
    if (key.Quoted() && lineSize_ + lead + JsonKey::QuotedBytes <= LineBytes) {
        char* to = line_ + lineSize_;
        *to = before;
        std::memcpy(to + lead, key.QuotedText(), JsonKey::QuotedBytes);
        lineSize_ += lead + key.QuotedSize();
        return;
    }
    Flush();
    if (before != '\0')
        out_ += before;
    AppendJsonText(out_, key.Key());
    out_ += ':';
}

JsonLine& JsonLine::Text(const JsonKey& key, std::string_view value) {
    Key(key);
    // Nearly every name and date text needs no conversion, escape or check beyond one look at
    // its bytes: the look, the conversion's and the library's each took a pass of their own, a
    // third of list --json's time at a million people.
    if (const PlainLook look = LookAt(value);
        look.unescaped && (look.ascii || (look.twoByteUtf8 && LocaleTextIsUtf8()))) {
        AppendAsItIs(value);
        return *this;
    }
    Flush();
    std::string scratch;
    AppendJsonText(out_, JsonUtf8(value, scratch));
    return *this;
}

JsonLine& JsonLine::PlainText(const JsonKey& key, std::string_view value) {
    Key(key);
    AppendAsItIs(value);
    return *this;
}

void JsonLine::AppendAsItIs(std::string_view value) {
    if (char* to = Room(value.size() + 2)) {
        to[0] = '"';
        if (!value.empty())
            std::memcpy(to + 1, value.data(), value.size());
        to[value.size() + 1] = '"';
    } else {
        AppendQuoted(out_, value);
    }
}

JsonLine& JsonLine::TextOrNull(const JsonKey& key, const std::optional<std::string_view>& value) {
    return value ? Text(key, *value) : Null(key);
}

JsonLine& JsonLine::TextOrNull(const JsonKey& key, const std::optional<std::string>& value) {
    return value ? Text(key, *value) : Null(key);
}

JsonLine& JsonLine::Integer(const JsonKey& key, std::int64_t value) {
    Key(key);
    const std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    // Nearly every number written (positions, ranks, offsets, percentages) has at most eight
    // digits: all of them made at once and stored as one word.
    if (magnitude < 100'000'000 && lineSize_ + 9 <= LineBytes) {
        const std::uint64_t digits = words::EightDigits(magnitude);
        const unsigned zeros = words::LeadingZeroDigits(digits);
        const std::uint64_t word = (digits | (words::EachByte * '0')) >> (8 * zeros);
        char* to = line_ + lineSize_;
        if (value < 0)
            *to++ = '-';
        std::memcpy(to, &word, sizeof word);
        lineSize_ += (value < 0 ? 1 : 0) + 8 - zeros;
        return *this;
    }
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    Append(std::string_view(digits, static_cast<std::size_t>(written.ptr - digits)));
    return *this;
}

JsonLine& JsonLine::Number(const JsonKey& key, double value) {
    Key(key);
    // Most numbers written are a mean of three whole percentages, a whole number of thirds from
    // -100 to 100: their texts are the library's, made once and looked up. A library object per
    // line took a tenth of rank --json's time.
    constexpr int Thirds = 300;
    const auto third = [](long k) { return static_cast<double>(k) / 3.0; };
    static const std::vector<std::string> texts = [&] {
        std::vector<std::string> made;
        for (long k = -Thirds; k <= Thirds; ++k)
            made.push_back(nlohmann::json(third(k)).dump());
        return made;
    }();
    if (const double scaled = value * 3.0; scaled >= -Thirds && scaled <= Thirds) {
        const long k = std::lround(scaled);
        // The very same double, sign of a zero too; any other goes through the library.
        if (std::bit_cast<std::uint64_t>(third(k)) == std::bit_cast<std::uint64_t>(value)) {
            Append(texts[static_cast<std::size_t>(k + Thirds)]);
            return *this;
        }
    }
    Append(nlohmann::json(value).dump());
    return *this;
}

JsonLine& JsonLine::Null(const JsonKey& key) {
    Key(key);
    Append("null");
    return *this;
}

JsonLine& JsonLine::Boolean(const JsonKey& key, bool value) {
    Key(key);
    Append(value ? "true" : "false");
    return *this;
}

JsonLine& JsonLine::TextArray(const JsonKey& key, std::initializer_list<std::string_view> values) {
    Key(key);
    Flush();
    out_ += '[';
    for (const std::string_view* value = values.begin(); value != values.end(); ++value) {
        if (value != values.begin())
            out_ += ',';
        AppendJsonText(out_, *value);
    }
    out_ += ']';
    return *this;
}

JsonLine& JsonLine::NumberArray(const JsonKey& key, std::initializer_list<double> values) {
    Key(key);
    Flush();
    out_ += '[';
    for (const double* value = values.begin(); value != values.end(); ++value) {
        if (value != values.begin())
            out_ += ',';
        out_ += nlohmann::json(*value).dump();
    }
    out_ += ']';
    return *this;
}

JsonLine& JsonLine::Object(const JsonKey& key) {
    Key(key);
    Append("{");
    objectOpened_ = true;
    return *this;
}

JsonLine& JsonLine::EndObject() {
    Append("}");
    objectOpened_ = false;
    return *this;
}

JsonLine& JsonLine::Fields(std::string_view fields) {
    Append(fields);
    objectOpened_ = false;
    return *this;
}

void JsonLine::End() {
    Append(out_.size() == start_ && lineSize_ == 0 ? "{}\n" : "}\n");
    Flush();
    ended_ = true;
}

} // namespace keldora::cli
