// JSON Lines output: one object per line, its fields in the order they are written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace keldora::cli {

// Writes one object straight into out, field by field, then "}\n" on End. Keys are plain names of
// our own, shorter than 60 bytes, and are written as they are. Names and date texts are bytes: a
// byte that is not part of valid UTF-8 is written as U+FFFD, so that every line is valid JSON.
class JsonLine {
public:
    explicit JsonLine(std::string& out);

    JsonLine& Text(std::string_view key, std::string_view value);
    JsonLine& TextOrNull(std::string_view key, const std::optional<std::string_view>& value);
    JsonLine& TextOrNull(std::string_view key, const std::optional<std::string>& value);
    JsonLine& Integer(std::string_view key, std::int64_t value);
    JsonLine& Number(std::string_view key, double value);
    // A number already written by JsonNumberText.
    JsonLine& NumberText(std::string_view key, std::string_view text);
    JsonLine& Null(std::string_view key);
    void End();

private:
    void Key(std::string_view key);

    std::string& out_;
    bool first_ = true;
};

// A finite double as JSON: the shortest text that reads back as the same value, with ".0" when it
// would look whole.
std::string JsonNumberText(double value);

} // namespace keldora::cli
