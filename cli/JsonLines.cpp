#include "JsonLines.h"

namespace keldora::cli {

JsonLine& JsonLine::Text(std::string_view key, std::string_view value) {
    object_[std::string(key)] = std::string(value);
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
    object_ = nlohmann::ordered_json::object();
}

} // namespace keldora::cli
