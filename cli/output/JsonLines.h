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

// A field's key as a line writes it: the quoted key and the colon. The program's keys are words
// of printable ASCII written as literals, made into this text when the program is compiled (a
// literal that is not such a word does not compile); any other key is looked at when it is made.
// A long output writes about ten keys a line: testing and copying each one took a quarter of
// rank --json's instructions.
class JsonKey {
public:
    template <std::size_t N>
    consteval JsonKey(const char (&key)[N]) // implicit: a literal is the usual key
        : key_(key, N - 1) {
        for (const char c : key_)
            if (c < ' ' || c > '~' || c == '"' || c == '\\')
                throw "a key of printable ASCII, without quotes or backslashes";
        MakeQuoted();
    }
    JsonKey(std::string_view key); // implicit: CycleName gives a key

    std::string_view Key() const { return key_; }
    // The quoted key and the colon, at most QuotedBytes of them; nothing for a key that must be
    // escaped, or is too long for that.
    bool Quoted() const { return quotedSize_ != 0; }
    const char* QuotedText() const { return quoted_; }
    std::size_t QuotedSize() const { return quotedSize_; }

    static constexpr std::size_t QuotedBytes = 24;

private:
    constexpr void MakeQuoted() {
        if (key_.size() + 3 > QuotedBytes)
            return;
        quoted_[0] = '"';
        for (std::size_t i = 0; i < key_.size(); ++i)
            quoted_[i + 1] = key_[i];
        quoted_[key_.size() + 1] = '"';
        quoted_[key_.size() + 2] = ':';
        quotedSize_ = key_.size() + 3;
    }

    std::string_view key_;
    char quoted_[QuotedBytes]{};
    std::size_t quotedSize_ = 0;
};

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

    JsonLine& Text(const JsonKey& key, std::string_view value);
    // A text of printable ASCII without a quote or a backslash (a date text that reads, when the
    // date separator is such a character; an ISO date), written as it is without a look at it.
    JsonLine& PlainText(const JsonKey& key, std::string_view value);
    JsonLine& TextOrNull(const JsonKey& key, const std::optional<std::string_view>& value);
    JsonLine& TextOrNull(const JsonKey& key, const std::optional<std::string>& value);
    JsonLine& Integer(const JsonKey& key, std::int64_t value);
    JsonLine& Number(const JsonKey& key, double value);
    JsonLine& Null(const JsonKey& key);
    JsonLine& Boolean(const JsonKey& key, bool value);
    // Arrays of texts (written as they are: UTF-8 already) and of numbers.
    JsonLine& TextArray(const JsonKey& key, std::initializer_list<std::string_view> values);
    JsonLine& NumberArray(const JsonKey& key, std::initializer_list<double> values);
    // An object as a field's value: the fields that follow, up to EndObject, are its own.
    JsonLine& Object(const JsonKey& key);
    JsonLine& EndObject();
    // Fields as AppendFields wrote them, each led by its comma; not the line's first.
    JsonLine& Fields(std::string_view fields);
    void End();

    // The fields that fill(line) writes into a line after its first, as Fields takes them:
    // appended to out, for fields made once and written into many lines.
    template <class Fill> static void AppendFields(std::string& out, Fill&& fill) {
        const std::size_t start = out.size();
        {
            JsonLine line(out);
            line.Null("");
            fill(line);
            line.End();
        }
        // Less the first field, {"":null, and the line's end, }\n.
        constexpr std::size_t lead = 1 + 2 + 1 + 4;
        out.erase(start, lead);
        out.resize(out.size() - 2);
    }

private:
    void Key(const JsonKey& key);
    // size bytes of room at the end of the line, or nothing when they are more than the line's
    // buffer holds: then the line so far is in out_, for the bytes to be appended there.
    char* Room(std::size_t size);
    // The line so far appended to out_.
    void Flush();
    void Append(std::string_view text);
    // value between quotes, as it is.
    void AppendAsItIs(std::string_view value);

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
