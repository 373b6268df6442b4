// Conversion of entries between character sets (the C library's iconv): entries are bytes in the
// locale's character set, while Qt and the lists of other systems speak others.
#pragma once

#include "Errors.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace keldora {

// The character set of the locale's LC_CTYPE as iconv names it: "UTF-8", "CP1251",
// "ANSI_X3.4-1968" for the C locale.
std::string LocaleCharset();

// A text that does not decode in its character set, or holds a character that the other cannot.
class ECharsetError : public EKeldoraError {
public:
    ECharsetError(const std::string& message, std::size_t offset)
        : EKeldoraError(message), offset_(offset) {}
    // The offset of the first byte that could not be converted.
    std::size_t Offset() const { return offset_; }

private:
    std::size_t offset_;
};

// What to do with bytes that do not decode or characters the target set cannot hold.
enum class Unconvertible {
    Fail,    // throw ECharsetError, for text that will be saved
    Replace, // U+FFFD (or '?' where the target set has no such character), for text only shown
};

// Converts between two character sets, reusing one conversion for many texts.
class CharsetConverter {
public:
    // Throws ECharsetError "Unknown character set NAME" when iconv knows either set by neither
    // name.
    CharsetConverter(const std::string& from, const std::string& to);
    ~CharsetConverter();
    CharsetConverter(const CharsetConverter&) = delete;
    CharsetConverter& operator=(const CharsetConverter&) = delete;

    std::string Convert(std::string_view bytes, Unconvertible rule = Unconvertible::Fail);

private:
    std::string from_;
    std::string to_;
    void* state_; // iconv_t, kept out of this header
    std::string replacement_;
};

// One text, for callers that convert once.
std::string ConvertCharset(std::string_view bytes, const std::string& from, const std::string& to,
                           Unconvertible rule = Unconvertible::Fail);

} // namespace keldora
