/*
 * Turns a short date pattern into a Qt display format. WalkDatePattern feeds the tokens to
 * Translate, which writes fields as Qt letters and gathers the text between them for AppendLiteral
 * to quote. If no field comes out, QtDisplayFormat translates the default pattern instead.
 */
#include "DisplayFormat.h"

#include "DatePattern.h"
#include "LocaleText.h"

#include <string_view>

namespace keldora {

namespace {

// Qt reads letters outside quotes as fields, so all literal text goes between single quotes,
// a quote itself doubled.
void AppendLiteral(QString& out, std::string_view text) {
    if (text.empty())
        return;
    QString literal = DecodeLocaleText(text);
    literal.replace(QLatin1Char('\''), QLatin1String("''"));
    out += QLatin1Char('\'') + literal + QLatin1Char('\'');
}

// Long runs end at the longest form: five d's still give "dddd", and three y's give "yyyy". Null
// marks a token that is no date field.
const char* FieldLetters(PatternPart part, std::size_t run) {
    switch (part) {
    case PatternPart::Day:
        return run == 1 ? "d" : run == 2 ? "dd" : run == 3 ? "ddd" : "dddd";
    case PatternPart::Month:
        return run == 1 ? "M" : run == 2 ? "MM" : run == 3 ? "MMM" : "MMMM";
    case PatternPart::Year:
        return run <= 2 ? "yy" : "yyyy";
    default:
        return nullptr;
    }
}

// Sets hasField when a field is written but never clears it, so the caller must start it at false.
// With '.' as separator, d/M/yyyy becomes d'.'M'.'yyyy.
QString Translate(std::string_view pattern, char separator, bool& hasField) {
    QString out;
    std::string literal; // runs of literal text are quoted together
    const auto flush = [&] {
        AppendLiteral(out, literal);
        literal.clear();
    };
    // Tokens that match no branch are dropped without a flush, so the text on both sides of them
    // joins into one quoted run.
    WalkDatePattern(pattern, [&](const PatternToken& token) {
        if (const char* field = FieldLetters(token.part, token.length)) {
            // The text gathered so far stands before this field and must be written first.
            flush();
            out += QLatin1String(field);
            hasField = true;
        } else if (token.part == PatternPart::Separator) {
            literal.append(token.length, separator);
        } else if (token.part == PatternPart::Literal) {
            literal.append(token.text);
        }
    });
    // Text after the last field has no field to flush it.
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
