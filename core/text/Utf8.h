// UTF-8, the one decoder: well-formed sequences only (no overlong forms, surrogates or code points
// past U+10FFFF). glibc's own decoder also takes sequences past U+10FFFF; whoever must agree with
// the locale's reading byte for byte (safe text) asks it for what this one refuses.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace keldora {

// The character at the start of text and its length in bytes; a length of 0 where text starts
// with a sequence that is not well-formed (or is empty).
struct Utf8Char {
    char32_t code = 0;
    std::size_t length = 0;
};
Utf8Char DecodeUtf8(std::string_view text);

// Whether the whole text is well-formed UTF-8.
bool IsValidUtf8(std::string_view text);

// The text with each byte that is not part of a well-formed sequence replaced by U+FFFD.
std::string ValidUtf8(std::string_view bytes);

// code (at most U+10FFFF) appended to out in UTF-8.
void AppendUtf8(std::string& out, char32_t code);

} // namespace keldora
