/*
 * Collects the fields of one JSON object in object_ and appends them to out_ as a single line when
 * End is called. Text values first pass through JsonUtf8, which warns about bytes it had to
 * replace, and the setters return the line itself so that calls can be chained.
 */
#include "JsonLines.h"

#include "Charset.h"
#include "Commands.h"

#include <atomic>

namespace keldora::cli {

std::string_view JsonUtf8(std::string_view text, std::string& scratch) {
    // Shared by all calls, so a long list with many bad names warns once. exchange lets just one
    // thread win, and it is reached only when something was replaced.
    static std::atomic<bool> warned{false};
    bool replaced = false;
    const std::string_view utf8 = LocaleTextAsUtf8(text, scratch, replaced);
    if (replaced && !warned.exchange(true)) {
        // The C locale passes the bytes as UTF-8, as the lists' other readers do.
        const std::string charset = LocaleCharset();
        const bool asUtf8 = charset == "UTF-8" || charset == "ANSI_X3.4-1968";
        WriteWarning("Warning: a name or date text " +
                     (asUtf8 ? std::string("is not valid UTF-8")
                             : "does not convert from " + charset + " to UTF-8") +
                     "; each byte that does not is written as U+FFFD.\n");
    }
    return utf8;
}

JsonLine& JsonLine::Text(std::string_view key, std::string_view value) {
    std::string scratch;
    // The view may point into scratch, which dies on return, so the object gets its own copy.
    object_[std::string(key)] = std::string(JsonUtf8(value, scratch));
    return *this;
}

JsonLine& JsonLine::TextOrNull(std::string_view key, const std::optional<std::string_view>& value) {
    return value ? Text(key, *value) : Null(key);
}

JsonLine& JsonLine::TextOrNull(std::string_view key, const std::optional<std::string>& value) {
    return value ? Text(key, *value) : Null(key);
}

JsonLine& JsonLine::Integer(std::string_view key, std::int64_t value) {
    object_[std::string(key)] = value;
    return *this;
}

JsonLine& JsonLine::Number(std::string_view key, double value) {
    // The library writes a NaN or an infinity as null, as JSON has no number for them.
    object_[std::string(key)] = value;
    return *this;
}

JsonLine& JsonLine::Null(std::string_view key) {
    object_[std::string(key)] = nullptr;
    return *this;
}

void JsonLine::End() {
    out_ += object_.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    out_ += '\n';
    // Starts afresh; otherwise the next line would repeat these fields.
    object_ = nlohmann::ordered_json::object();
}

} // namespace keldora::cli
