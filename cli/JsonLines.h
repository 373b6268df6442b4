// JSON Lines output: one object per line, its fields in the order they are written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace keldora::cli {

// Writes one object field by field into out, as one line once End is called; a line left
// without End is taken back out. Names and date texts are bytes: a byte that is not part of valid
// UTF-8 is written as U+FFFD, so that every line is valid JSON. Texts and numbers are written as
// the JSON library writes them: the shortest text that reads back as the same value, with ".0"
// on a whole double.
class JsonLine {
public:
    explicit JsonLine(std::string& out) : out_(out), start_(out.size()) {}
    JsonLine(const JsonLine&) = delete;
    JsonLine& operator=(const JsonLine&) = delete;
    ~JsonLine();

    JsonLine& Text(std::string_view key, std::string_view value);
    JsonLine& TextOrNull(std::string_view key, const std::optional<std::string_view>& value);
    JsonLine& TextOrNull(std::string_view key, const std::optional<std::string>& value);
    JsonLine& Integer(std::string_view key, std::int64_t value);
    JsonLine& Number(std::string_view key, double value);
    JsonLine& Null(std::string_view key);
    void End();

private:
    void Key(std::string_view key);

    std::string& out_;
    std::size_t start_; // where the line began in out_
    bool ended_ = false;
};

// value as a JSON string, quoted, appended to out: what the JSON library writes for it with
// invalid UTF-8 replaced.
void AppendJsonText(std::string& out, std::string_view value);

} // namespace keldora::cli
