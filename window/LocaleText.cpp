#include "LocaleText.h"

#include "Charset.h"

#include <QCoreApplication>
#include <QList>

#include <langinfo.h>
#include <strings.h>

#include <clocale>
#include <cstring>
#include <memory>

namespace keldora {

namespace {

bool IsUtf8(const char* charset) {
    return ::strcasecmp(charset, "UTF-8") == 0 || ::strcasecmp(charset, "UTF8") == 0;
}

// The conversions for the locale's set, made again only when the set changes, so that a UTF-8
// locale costs one comparison of the set's name and no iconv at all.
class LocaleConversions {
public:
    static LocaleConversions& Current() {
        thread_local LocaleConversions conversions;
        conversions.Follow(::nl_langinfo(CODESET));
        return conversions;
    }

    bool Utf8() const { return !decoder_; }
    CharsetConverter& Decoder() { return *decoder_; }
    CharsetConverter& Encoder() { return *encoder_; }
    const std::string& Charset() const { return charset_; }

private:
    void Follow(const char* charset) {
        if (charset_ == charset)
            return;
        charset_ = charset;
        decoder_.reset();
        encoder_.reset();
        if (IsUtf8(charset))
            return;
        try {
            decoder_ = std::make_unique<CharsetConverter>(charset_, "UTF-8");
            encoder_ = std::make_unique<CharsetConverter>("UTF-8", charset_);
        } catch (const ECharsetError&) {
            // A set that iconv does not know: treated as UTF-8, as Qt treats every locale.
            decoder_.reset();
            encoder_.reset();
        }
    }

    std::string charset_;
    std::unique_ptr<CharsetConverter> decoder_;
    std::unique_ptr<CharsetConverter> encoder_;
};

bool NamesNoCharset(const char* locale) {
    return locale == nullptr || std::strcmp(locale, "C") == 0 || std::strcmp(locale, "POSIX") == 0;
}

} // namespace

void KeepUsersCharset() {
    const std::string qtsChoice = std::setlocale(LC_CTYPE, nullptr);
    if (NamesNoCharset(std::setlocale(LC_CTYPE, "")))
        std::setlocale(LC_CTYPE, qtsChoice.c_str());
}

QString DecodeLocaleText(std::string_view bytes) {
    LocaleConversions& conversions = LocaleConversions::Current();
    if (conversions.Utf8())
        return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    const std::string utf8 = conversions.Decoder().Convert(bytes, Unconvertible::Replace);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string EncodeLocaleText(const QString& text) {
    LocaleConversions& conversions = LocaleConversions::Current();
    const QByteArray utf8 = text.toUtf8();
    if (conversions.Utf8())
        return utf8.toStdString();
    try {
        return conversions.Encoder().Convert(
            std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    } catch (const ECharsetError& failure) {
        // The character itself cannot be shown in a message written in that set: name its code.
        const QList<uint> rest =
            QString::fromUtf8(utf8.mid(static_cast<qsizetype>(failure.Offset()))).toUcs4();
        const QString code =
            QStringLiteral("%1").arg(rest.value(0), 4, 16, QLatin1Char('0')).toUpper();
        // The user is told how such a name can be kept: the lists in a set that holds every
        // character.
        const QString message =
            QCoreApplication::translate("keldora::LocaleText",
                                        "The character U+%1 cannot be stored in the character set "
                                        "%2. To keep such a name, start the program in a UTF-8 "
                                        "locale, for example with LC_ALL=C.UTF-8")
                .arg(code, QString::fromStdString(conversions.Charset()));
        // Failures carry their text in the locale's set, as the error box reads them.
        const QByteArray refusal = message.toUtf8();
        throw ECharsetError(
            conversions.Encoder().Convert(
                std::string_view(refusal.constData(), static_cast<std::size_t>(refusal.size())),
                Unconvertible::Replace),
            failure.Offset());
    }
}

} // namespace keldora
