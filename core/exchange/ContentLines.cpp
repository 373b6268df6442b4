/*
 * Reads vCard and iCalendar text one content line at a time, and escapes and folds lines for
 * writing. Each step of a loop over ContentLines runs Next, which joins the physical lines LineAt
 * finds until no continuation follows, then has ParseLine split the result into line_. The value
 * stays raw: quoted-printable is to be decoded before escapes are undone, and SplitStructured
 * needs its value still escaped, or escaped semicolons would split it. In writing, a value is
 * escaped before AppendFolded measures the finished line, since the breaks that folding adds must
 * not be escaped.
 */
#include "ContentLines.h"

#include "Birthdays.h"
#include "ByteScan.h"
#include "Translate.h"

namespace keldora {

namespace {

char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string AsciiUpper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        c = AsciiUpper(c);
    return upper;
}

struct PhysicalLine {
    std::string_view text;
    std::size_t next; // where the line after it starts
};

// Takes CR LF as one break: in "A\r\nB" from 0, end is 1 and next is 3. A last line without a
// break gives next = text.size(), which is what ends the loops in Next.
PhysicalLine LineAt(std::string_view text, std::size_t start) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos)
        return {text.substr(start), text.size()};
    std::size_t next = end + 1;
    if (text[end] == '\r' && next < text.size() && text[next] == '\n')
        ++next;
    return {text.substr(start, end - start), next};
}

// Looks through the whole head before the colon, so the bare form and ENCODING=QUOTED-PRINTABLE
// both match, in either letter case.
bool IsQuotedPrintable(std::string_view head) {
    return AsciiUpper(head).find("QUOTED-PRINTABLE") != std::string::npos;
}

// "NAME;P=V;Q="x:y":VALUE" split; false when there is no colon outside quotes.
bool ParseLine(std::string_view text, ContentLine& line) {
    std::size_t i = 0;
    while (i < text.size() && text[i] != ';' && text[i] != ':')
        ++i;
    if (i == text.size())
        return false;
    std::string_view name = text.substr(0, i);
    if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos)
        name.remove_prefix(dot + 1);
    line.name = AsciiUpper(name);
    while (i < text.size() && text[i] == ';') {
        ++i;
        const std::size_t nameStart = i;
        while (i < text.size() && text[i] != '=' && text[i] != ';' && text[i] != ':')
            ++i;
        std::string parameterName = AsciiUpper(text.substr(nameStart, i - nameStart));
        std::string parameterValue;
        if (i < text.size() && text[i] == '=') {
            ++i;
            while (i < text.size() && text[i] != ';' && text[i] != ':') {
                if (text[i] == '"') {
                    // Jumps to the closing quote, so a ';' or ':' within the quotes ends neither
                    // the parameter nor the head: Q="x:y" gives x:y. With an unclosed quote the
                    // text is no content line.
                    const std::size_t close = text.find('"', i + 1);
                    if (close == std::string_view::npos)
                        return false;
                    parameterValue.append(text.substr(i + 1, close - i - 1));
                    i = close + 1;
                } else {
                    parameterValue += text[i++];
                }
            }
        } else {
            // vCard 2.1 writes bare parameters: "TEL;HOME:" is TYPE=HOME, and
            // "N;QUOTED-PRINTABLE:" is ENCODING=QUOTED-PRINTABLE.
            const bool encoding = parameterName == "QUOTED-PRINTABLE" ||
                                  parameterName == "BASE64" || parameterName == "8BIT" ||
                                  parameterName == "7BIT";
            parameterValue = parameterName;
            parameterName = encoding ? "ENCODING" : "TYPE";
        }
        line.parameters.emplace_back(std::move(parameterName), std::move(parameterValue));
    }
    if (i == text.size() || text[i] != ':')
        return false;
    line.value = std::string(text.substr(i + 1));
    return true;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

// The view points into parameters, so it lasts no longer than this line does; in a loop over
// ContentLines that is until the next step, when Next replaces line_.
std::optional<std::string_view> ContentLine::Parameter(std::string_view parameterName) const {
    for (const auto& [key, text] : parameters)
        if (key == parameterName)
            return std::string_view(text);
    return std::nullopt;
}

void ContentLines::Next() {
    for (;;) {
        if (pos_ >= text_.size()) {
            done_ = true;
            return;
        }
        PhysicalLine physical = LineAt(text_, pos_);
        const std::size_t number = number_;
        // Copies at most one byte over the limit: enough for the check below to throw, without a
        // copy of a huge line.
        std::string logical(physical.text.substr(0, MaxRecordBytes + 1));
        pos_ = physical.next;
        ++number_;
        // Where the value starts, once a part holds the colon: whether it is quoted-printable
        // is then known, and asked once.
        std::size_t colon = logical.find(':');
        bool quotedPrintable =
            colon != std::string::npos && IsQuotedPrintable(logical.substr(0, colon));
        for (;;) {
            if (logical.size() > MaxRecordBytes)
                throw ELineTooLongError(
                    Fill(_("Line %s is longer than %s MiB"),
                         {std::to_string(number), std::to_string(MaxRecordBytes / (1024 * 1024))}),
                    number);
            if (pos_ >= text_.size())
                break;
            const PhysicalLine following = LineAt(text_, pos_);
            const std::size_t joinedAt = logical.size();
            if (!following.text.empty() &&
                (following.text[0] == ' ' || following.text[0] == '\t')) {
                logical.append(following.text.substr(1, MaxRecordBytes + 1));
            } else if (quotedPrintable && !logical.empty() && logical.back() == '=') {
                logical.pop_back(); // a soft line break
                logical.append(following.text.substr(0, MaxRecordBytes + 1));
            } else {
                break;
            }
            pos_ = following.next;
            ++number_;
            if (colon == std::string::npos) {
                // The text before this part held no colon, so the search starts near the join;
                // from 0, a head folded many times would be scanned again with each part.
                colon = logical.find(':', joinedAt == 0 ? 0 : joinedAt - 1);
                quotedPrintable =
                    colon != std::string::npos && IsQuotedPrintable(logical.substr(0, colon));
            }
        }
        line_ = ContentLine{};
        line_.line = number;
        // A line that does not parse is dropped and the outer loop goes on with the next; the
        // fresh line_ keeps the parameters of a dropped line out of the one after.
        if (ParseLine(logical, line_))
            return;
    }
}

// The result holds a view of text, which must outlive it. begin() itself reads a line, so a second
// loop goes on from where the first stopped.
ContentLines ReadContentLines(std::string_view text) {
    return ContentLines(text);
}

std::string UnescapeText(std::string_view value) {
    std::string text;
    text.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and stays.
        if (value[i] != '\\' || i + 1 == value.size()) {
            text += value[i];
            continue;
        }
        const char next = value[++i];
        text += next == 'n' || next == 'N' ? '\n' : next;
    }
    return text;
}

std::vector<std::string> SplitStructured(std::string_view value) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= value.size(); ++i) {
        // Steps over the escaped character, so "a\;b;c" gives "a;b" and "c"; a part is unescaped
        // only after the cut.
        if (i < value.size() && value[i] == '\\') {
            ++i;
            continue;
        }
        if (i == value.size() || value[i] == ';') {
            parts.push_back(UnescapeText(value.substr(start, i - start)));
            start = i + 1;
        }
    }
    return parts;
}

std::string EscapeText(std::string_view text) {
    std::string value;
    AppendEscapedText(value, text);
    return value;
}

void AppendEscapedText(std::string& value, std::string_view text) {
    // Most names hold nothing to escape: they go in whole.
    if (!HoldsAny<false, '\\', ',', ';', '\r', '\n'>(text)) {
        value.append(text);
        return;
    }
    value.reserve(value.size() + text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' || c == ',' || c == ';') {
            value += '\\';
            value += c;
        } else if (c == '\r' || c == '\n') {
            value += "\\n";
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            value += c;
        }
    }
}

std::string DecodeQuotedPrintable(std::string_view value) {
    std::string bytes;
    bytes.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        // An '=' without two hex digits after it stays as text, as in "1=x". The result is raw
        // bytes in whatever charset was encoded: "=C3=A9" gives C3 A9.
        if (value[i] == '=' && i + 2 < value.size()) {
            const int high = HexValue(value[i + 1]);
            const int low = HexValue(value[i + 2]);
            if (high >= 0 && low >= 0) {
                bytes += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        bytes += value[i];
    }
    return bytes;
}

// Limits are counted in bytes: 200 ASCII bytes become parts of 75, 74 and 51, the later ones with
// a blank in front that a reader drops when joining.
void AppendFolded(std::string& out, std::string_view line) {
    std::size_t limit = MaxLineBytes;
    while (line.size() > limit) {
        // line[cut] exists because line is longer than limit. The search back stops at 1, so even
        // bytes that are no valid UTF-8 shorten line in each round and the loop ends.
        std::size_t cut = limit;
        // Back to the start of a UTF-8 sequence: its continuation bytes are 10xxxxxx.
        while (cut > 1 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
            --cut;
        out.append(line.substr(0, cut)).append("\r\n ");
        line.remove_prefix(cut);
        limit = MaxLineBytes - 1; // the blank that starts a continuation counts
    }
    out.append(line).append("\r\n");
}

bool EqualAsciiIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiUpper(a[i]) != AsciiUpper(b[i]))
            return false;
    return true;
}

} // namespace keldora
