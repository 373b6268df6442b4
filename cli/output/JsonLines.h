// JSON Lines output: one object per line, its fields in the order they are written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace keldora::cli {

// A name or date text of the lists (bytes in the locale's character set) as the UTF-8 that JSON
// must hold: the text itself where it is UTF-8 already, else converted into scratch. A byte that
// does not convert becomes U+FFFD, and the first time that happens in the program's run a warning
// goes to standard error. One call per text; safe from several threads at once.
std::string_view JsonUtf8(std::string_view text, std::string& scratch);

// Writes one object field by field into out, as one line once End is called; a line left without
// End is taken back out. Names and date texts are converted by JsonUtf8, so that every line is
// valid JSON in UTF-8. Texts and numbers are written as the JSON library writes them: the
// shortest text that reads back as the same value, with ".0" on a whole double.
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
    JsonLine& Boolean(std::string_view key, bool value);
    // Arrays of texts (written as they are: UTF-8 already) and of numbers.
    JsonLine& TextArray(std::string_view key, std::initializer_list<std::string_view> values);
    JsonLine& NumberArray(std::string_view key, std::initializer_list<double> values);
    // An object as a field's value: the fields that follow, up to EndObject, are its own.
    JsonLine& Object(std::string_view key);
    JsonLine& EndObject();
    void End();

private:
    void Key(std::string_view key);
    // size bytes of room at the end of the line, or nothing when they are more than the line's
    // buffer holds: then the line so far is in out_, for the bytes to be appended there.
    char* Room(std::size_t size);
    // The line so far appended to out_.
    void Flush();
    void Append(std::string_view text);

    std::string& out_;
    std::size_t start_; // where the line began in out_
    bool ended_ = false;
    bool objectOpened_ = false; // an object was just opened: its first field has no comma
    // The line's bytes not yet in out_: out_ grows once a line rather than three times a field
    // (with each growth filled first), which took a quarter of rank --json's time.
    // Keys and numbers go in as whole words, which may run up to Slack bytes past the text.
    static constexpr std::size_t LineBytes = 512;
    static constexpr std::size_t Slack = 16;
    char line_[LineBytes + Slack];
    std::size_t lineSize_ = 0;
};

// value as a JSON string, quoted, appended to out: what the JSON library writes for it with
// invalid UTF-8 replaced.
void AppendJsonText(std::string& out, std::string_view value);

} // namespace keldora::cli
