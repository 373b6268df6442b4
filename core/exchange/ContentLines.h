// The content lines shared by vCard and iCalendar files: folded lines joined, each split into its
// property name, parameters and value.
#pragma once

#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace keldora {

struct ContentLine {
    std::size_t line = 0; // where the line starts in the file, from 1
    std::string name;     // upper case, without a group ("item1.BDAY" is "BDAY")
    // Names upper case, values as written without their quotes.
    std::vector<std::pair<std::string, std::string>> parameters;
    std::string value; // as written: escapes and encodings not undone

    // The first parameter of that (upper-case) name.
    std::optional<std::string_view> Parameter(std::string_view parameterName) const;
};

// The content lines of a text, each read as the loop over them asks for it, so that a reader holds
// one line at a time and never a copy of the file. Lines end at CR LF, LF or CR; a line that
// starts with a space or a tab continues the one before (without that blank), and a
// quoted-printable value that ends in '=' goes on in the next line. Lines without a colon are no
// content lines and are left out. A line longer than MaxRecordBytes, its parts joined, throws
// ELineTooLongError naming the line where it starts.
class ContentLines {
public:
    explicit ContentLines(std::string_view text) : text_(text) {}

    class iterator {
    public:
        using value_type = ContentLine;
        using difference_type = std::ptrdiff_t;
        ContentLine& operator*() { return lines_->line_; }
        iterator& operator++() {
            lines_->Next();
            return *this;
        }
        void operator++(int) { lines_->Next(); }
        bool operator==(std::default_sentinel_t) const { return lines_->done_; }

    private:
        friend class ContentLines;
        explicit iterator(ContentLines* lines) : lines_(lines) {}
        ContentLines* lines_;
    };

    iterator begin() {
        Next();
        return iterator(this);
    }
    std::default_sentinel_t end() { return {}; }

private:
    void Next();

    std::string_view text_;
    std::size_t pos_ = 0;    // where the next physical line starts
    std::size_t number_ = 1; // its number, from 1
    ContentLine line_;
    bool done_ = false;
};
ContentLines ReadContentLines(std::string_view text);

// A text value with its escapes undone: \\ \, \; and \n or \N (a line feed).
std::string UnescapeText(std::string_view value);

// A structured value split at the semicolons that are not escaped, each part unescaped.
std::vector<std::string> SplitStructured(std::string_view value);

// The text as a value: backslash, comma, semicolon and line breaks escaped.
std::string EscapeText(std::string_view text);
// Appends text escaped as EscapeText escapes it.
void AppendEscapedText(std::string& value, std::string_view text);

// Quoted-printable decoded: =XX is the byte XX; anything else stays as it is.
std::string DecodeQuotedPrintable(std::string_view value);

// A content line of "NAME:VALUE" (or "NAME;PARAMS:VALUE") folded at MaxLineBytes, never inside
// a UTF-8 sequence, each part ended by CR LF. A line no longer goes in as it is.
inline constexpr std::size_t MaxLineBytes = 75;
void AppendFolded(std::string& out, std::string_view line);

// Equal without regard to ASCII letter case.
bool EqualAsciiIgnoringCase(std::string_view a, std::string_view b);

} // namespace keldora
