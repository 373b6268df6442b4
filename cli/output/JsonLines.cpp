#include "JsonLines.h"

#include "Birthdays.h"
#include "Charset.h"
#include "Commands.h"
#include "Translate.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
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

} // namespace

void AppendJsonText(std::string& out, std::string_view value) {
    if (WrittenAsItIs(value)) {
        out += '"';
        out += value;
        out += '"';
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

void JsonLine::Key(std::string_view key) {
    if (out_.size() == start_)
        out_ += '{';
    else if (!objectOpened_)
        out_ += ',';
    objectOpened_ = false;
    AppendJsonText(out_, key);
    out_ += ':';
}

JsonLine& JsonLine::Text(std::string_view key, std::string_view value) {
    Key(key);
    std::string scratch;
    AppendJsonText(out_, JsonUtf8(value, scratch));
    return *this;
}

JsonLine& JsonLine::TextOrNull(std::string_view key, const std::optional<std::string_view>& value) {
    return value ? Text(key, *value) : Null(key);
}

JsonLine& JsonLine::TextOrNull(std::string_view key, const std::optional<std::string>& value) {
    return value ? Text(key, *value) : Null(key);
}

JsonLine& JsonLine::Integer(std::string_view key, std::int64_t value) {
    Key(key);
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    out_.append(digits, written.ptr);
    return *this;
}

JsonLine& JsonLine::Number(std::string_view key, double value) {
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
            out_ += texts[static_cast<std::size_t>(k + Thirds)];
            return *this;
        }
    }
    out_ += nlohmann::json(value).dump();
    return *this;
}

JsonLine& JsonLine::Null(std::string_view key) {
    Key(key);
    out_ += "null";
    return *this;
}

JsonLine& JsonLine::Boolean(std::string_view key, bool value) {
    Key(key);
    out_ += value ? "true" : "false";
    return *this;
}

JsonLine& JsonLine::TextArray(std::string_view key,
                              std::initializer_list<std::string_view> values) {
    Key(key);
    out_ += '[';
    for (const std::string_view* value = values.begin(); value != values.end(); ++value) {
        if (value != values.begin())
            out_ += ',';
        AppendJsonText(out_, *value);
    }
    out_ += ']';
    return *this;
}

JsonLine& JsonLine::NumberArray(std::string_view key, std::initializer_list<double> values) {
    Key(key);
    out_ += '[';
    for (const double* value = values.begin(); value != values.end(); ++value) {
        if (value != values.begin())
            out_ += ',';
        out_ += nlohmann::json(*value).dump();
    }
    out_ += ']';
    return *this;
}

JsonLine& JsonLine::Object(std::string_view key) {
    Key(key);
    out_ += '{';
    objectOpened_ = true;
    return *this;
}

JsonLine& JsonLine::EndObject() {
    out_ += '}';
    objectOpened_ = false;
    return *this;
}

void JsonLine::End() {
    out_ += out_.size() == start_ ? "{}\n" : "}\n";
    ended_ = true;
}

} // namespace keldora::cli
