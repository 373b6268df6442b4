#include "DisplayFormat.h"

#include <string_view>

namespace keldora {

namespace {

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Qt reads letters outside quotes as fields, so all literal text goes between single quotes,
// a quote itself doubled.
void AppendLiteral(QString& out, std::string_view text) {
    if (text.empty())
        return;
    QString literal = QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
    literal.replace(QLatin1Char('\''), QLatin1String("''"));
    out += QLatin1Char('\'') + literal + QLatin1Char('\'');
}

const char* FieldLetters(char letter, std::size_t run) {
    switch (letter) {
    case 'd':
        return run == 1 ? "d" : run == 2 ? "dd" : run == 3 ? "ddd" : "dddd";
    case 'm':
        return run == 1 ? "M" : run == 2 ? "MM" : run == 3 ? "MMM" : "MMMM";
    case 'y':
        return run <= 2 ? "yy" : "yyyy";
    default:
        return nullptr;
    }
}

QString Translate(std::string_view pattern, char separator, bool& hasField) {
    QString out;
    std::string literal; // runs of literal text are quoted together
    const auto flush = [&] {
        AppendLiteral(out, literal);
        literal.clear();
    };
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        if (c == '\'' || c == '"') {
            const std::size_t close = pattern.find(c, i + 1);
            const std::size_t end = close == std::string_view::npos ? pattern.size() : close;
            literal.append(pattern.substr(i + 1, end - i - 1));
            i = close == std::string_view::npos ? pattern.size() : close + 1;
            continue;
        }
        std::size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c)
            ++run;
        i += run;
        const char letter = AsciiLower(c);
        if (const char* field = FieldLetters(letter, run)) {
            flush();
            out += QLatin1String(field);
            hasField = true;
            continue;
        }
        switch (letter) {
        case '/':
            literal.append(run, separator);
            break;
        case 'a':
        case 'c':
        case 'e':
        case 'g':
        case 'h':
        case 'n':
        case 's':
        case 't':
        case 'z':
            break;
        default:
            literal.append(run, c);
            break;
        }
    }
    flush();
    return out;
}

} // namespace

QString QtDisplayFormat(const ShortDateFormat& format) {
    bool hasField = false;
    QString out = Translate(format.pattern, format.separator, hasField);
    if (!hasField)
        out = Translate(ShortDateFormat{}.pattern, format.separator, hasField);
    return out;
}

} // namespace keldora
