#include "JsonLines.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>

namespace keldora::cli {

namespace {

bool NeedsNoEscape(char c) {
    return c >= 0x20 && c < 0x7F && c != '"' && c != '\\';
}

// A field's text is made here and appended in one piece: a long list writes millions of them.
class FieldText {
public:
    FieldText(bool first, std::string_view key) {
        if (!first)
            Add(',');
        Add('"');
        Add(key.substr(0, MaxKeySize));
        Add("\":");
    }
    void Add(char c) { text_[length_++] = c; }
    void Add(std::string_view text) { length_ += text.copy(text_ + length_, text.size()); }
    // Room left for a value, at least that of any number.
    char* Next() { return text_ + length_; }
    char* End() { return text_ + sizeof text_; }
    void Advance(char* next) { length_ = static_cast<std::size_t>(next - text_); }
    std::string_view Text() const { return {text_, length_}; }

    static constexpr std::size_t MaxKeySize = 60;

private:
    char text_[128];
    std::size_t length_ = 0;
};

} // namespace

std::string JsonNumberText(double value) {
    // The shortest text that reads back as the same double, marked as a fraction when it looks
    // whole (100.0), as the library writes numbers.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    std::string number(text, result.ptr);
    if (number.find_first_of(".en") == std::string::npos)
        number += ".0";
    return number;
}

JsonLine::JsonLine(std::string& out) : out_(out) {
    out_ += '{';
}

void JsonLine::Key(std::string_view key) {
    out_ += FieldText(first_, key).Text();
    first_ = false;
}

JsonLine& JsonLine::Text(std::string_view key, std::string_view value) {
    // Most names are plain ASCII and are written as they are; any other text goes through the
    // library, which escapes it and replaces what is not UTF-8.
    if (!std::all_of(value.begin(), value.end(), NeedsNoEscape)) {
        Key(key);
        out_ += nlohmann::json(std::string(value))
                    .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        return *this;
    }
    FieldText field(first_, key);
    first_ = false;
    if (value.size() + 2 > static_cast<std::size_t>(field.End() - field.Next())) {
        out_ += field.Text();
        out_ += '"';
        out_ += value;
        out_ += '"';
        return *this;
    }
    field.Add('"');
    field.Add(value);
    field.Add('"');
    out_ += field.Text();
    return *this;
}

JsonLine& JsonLine::TextOrNull(std::string_view key, const std::optional<std::string_view>& value) {
    return value ? Text(key, *value) : Null(key);
}

JsonLine& JsonLine::TextOrNull(std::string_view key, const std::optional<std::string>& value) {
    return value ? Text(key, *value) : Null(key);
}

JsonLine& JsonLine::Integer(std::string_view key, std::int64_t value) {
    FieldText field(first_, key);
    first_ = false;
    field.Advance(std::to_chars(field.Next(), field.End(), value).ptr);
    out_ += field.Text();
    return *this;
}

JsonLine& JsonLine::Number(std::string_view key, double value) {
    return NumberText(key, JsonNumberText(value));
}

JsonLine& JsonLine::NumberText(std::string_view key, std::string_view text) {
    FieldText field(first_, key);
    first_ = false;
    field.Add(text.substr(0, static_cast<std::size_t>(field.End() - field.Next())));
    out_ += field.Text();
    return *this;
}

JsonLine& JsonLine::Null(std::string_view key) {
    FieldText field(first_, key);
    first_ = false;
    field.Add("null");
    out_ += field.Text();
    return *this;
}

void JsonLine::End() {
    out_ += "}\n";
}

} // namespace keldora::cli
