// Names and date texts as a terminal or a message box may show them: no character in them can
// move the cursor, recolour the screen or reorder the text around it.
#pragma once

#include <string>
#include <string_view>

namespace keldora {

// The text with every C0 control, DEL, C1 control and bidirectional embedding, override or
// isolate (U+202A to U+202E, U+2066 to U+2069) shown as '?', one for each character. Characters
// are decoded by the locale's charset (LC_CTYPE); a byte that does not decode is kept, unless it
// is one of 0x80 to 0x9F, which an 8-bit terminal takes as a C1 control.
std::string SafeDisplayText(std::string_view text);

// Several lines of a message, each made safe as SafeDisplayText makes it; the line feeds between
// them kept.
std::string SafeDisplayLines(std::string_view text);

} // namespace keldora
