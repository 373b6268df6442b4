// JSON Lines output: one object per line, its fields in the order they are written.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace keldora::cli {

// Builds one object field by field and appends it to out as one line on End. Names and date
// texts are bytes: a byte that is not part of valid UTF-8 is written as U+FFFD, so that every
// line is valid JSON. Numbers are written as the library writes them: the shortest text that
// reads back as the same value, with ".0" on a whole double.
class JsonLine {
public:
    explicit JsonLine(std::string& out) : out_(out) {}

    JsonLine& Text(std::string_view key, std::string_view value);
    JsonLine& TextOrNull(std::string_view key, const std::optional<std::string_view>& value);
    JsonLine& TextOrNull(std::string_view key, const std::optional<std::string>& value);
    JsonLine& Integer(std::string_view key, std::int64_t value);
    JsonLine& Number(std::string_view key, double value);
    JsonLine& Null(std::string_view key);
    void End();

private:
    std::string& out_;
    nlohmann::ordered_json object_ = nlohmann::ordered_json::object();
};

} // namespace keldora::cli
