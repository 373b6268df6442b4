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

// Whether every byte 0x00 to 0x7F is, alone, that same ASCII character in the set, both ways.
// Only such a set can hold the lists: their line ends, the digits and separators of date texts and
// every name typed in ASCII must mean in it what they mean in any other. UTF-16, UTF-7 and EBCDIC
// are not; UTF-8, the ISO-8859 sets and the Windows code pages are. False for a set iconv does not
// know. The answer is asked of iconv, once per set for the program's run.
bool IsAsciiCompatible(const std::string& charset);

// Converts between two character sets, reusing one conversion for many texts.
class CharsetConverter {
public:
    // Throws ECharsetError "Unknown character set NAME" when iconv knows either set by neither
    // name, and "The character set NAME is not ASCII-compatible ..." when one of them is not
    // (IsAsciiCompatible).
    CharsetConverter(const std::string& from, const std::string& to);
    ~CharsetConverter();
    CharsetConverter(const CharsetConverter&) = delete;
    CharsetConverter& operator=(const CharsetConverter&) = delete;

    // With Unconvertible::Replace, replaced (when given) is set once anything was replaced.
    std::string Convert(std::string_view bytes, Unconvertible rule = Unconvertible::Fail,
                        bool* replaced = nullptr);

private:
    std::string from_;
    std::string to_;
    void* state_; // iconv_t, kept out of this header
    std::string replacement_;
};

// The text of a locale's entry in UTF-8, for output that must be UTF-8 whatever the locale (JSON):
// the bytes themselves when the locale's set is UTF-8 (or ASCII) or the text is ASCII, without a
// copy; otherwise converted into scratch. A byte that does not convert becomes U+FFFD and sets
// replaced. Safe to call from several threads at once.
std::string_view LocaleTextAsUtf8(std::string_view text, std::string& scratch, bool& replaced);

// One text, for callers that convert once.
std::string ConvertCharset(std::string_view bytes, const std::string& from, const std::string& to,
                           Unconvertible rule = Unconvertible::Fail);

} // namespace keldora
