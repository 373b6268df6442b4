// Entries as the window shows and takes them: bytes in the locale's character set (LC_CTYPE)
// turned into Qt's text and back. Qt 6 converts only UTF-8 by itself; other sets go through iconv.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace keldora {

// Gives LC_CTYPE back to the user's own locale once Qt's application object has switched it to
// a UTF-8 one, so that the window reads, compares and writes entries in the same character set
// as keldora-cli. The C and POSIX locales name no set of their own and stay as Qt made them.
void KeepUsersCharset();

// The bytes decoded for showing; bytes that do not decode show as U+FFFD.
QString DecodeLocaleText(std::string_view bytes);

// The text encoded for storing. Throws ECharsetError, naming the first character the set cannot
// hold, before anything could be saved.
std::string EncodeLocaleText(const QString& text);

} // namespace keldora
