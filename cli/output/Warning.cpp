/*
 * Puts warnings on standard error, passed through SafeDisplayLines first.
 */
#include "Commands.h"
#include "SafeText.h"

#include <cstdio>

namespace keldora::cli {

void WriteWarning(std::string_view lines) {
    const std::string safe = SafeDisplayLines(lines);
    // A short write throws nothing here, unlike in StreamOut.
    std::fwrite(safe.data(), 1, safe.size(), stderr);
}

} // namespace keldora::cli
