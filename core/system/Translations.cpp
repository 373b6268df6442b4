/*
 * Locates the message catalogues from where the executable lies and puts values into translated
 * patterns. Binding stops at the first candidate folder that exists, so their order is their
 * priority; filling is one pass over the pattern, appending to a single string.
 */
#include "Translations.h"

#include "Translate.h"

#include <array>
#include <charconv>
#include <system_error>

namespace keldora {

namespace fs = std::filesystem;

fs::path ProgramFolder() {
    std::error_code error;
    return fs::read_symlink("/proc/self/exe", error).parent_path();
}

void BindTranslations(const fs::path& programFolder) {
    const std::array<fs::path, 3> candidates{programFolder / ".." / "share" / "locale",
                                             programFolder / "locale",
                                             programFolder / ".." / "locale"};
    for (const fs::path& candidate : candidates) {
        std::error_code error;
        // With an error code passed, a folder that is missing or cannot be examined counts as
        // absent instead of throwing.
        if (fs::is_directory(candidate, error)) {
            ::bindtextdomain(TextDomain, candidate.lexically_normal().c_str());
            return;
        }
    }
}

std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> values) {
    std::string text;
    text.reserve(pattern.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%' || i + 1 == pattern.size()) {
            // The text up to the next directive at once: a long report fills a pattern a line.
            std::size_t stop = pattern.find('%', i + 1);
            if (stop == std::string_view::npos)
                stop = pattern.size();
            text.append(pattern.substr(i, stop - i));
            // The loop's own increment then lands on the next '%', or ends the loop.
            i = stop - 1;
            continue;
        }
        if (pattern[i + 1] == '%') {
            text += '%';
            ++i;
            continue;
        }
        std::size_t index = next;
        std::size_t end = i + 1;
        std::size_t number = 0;
        const auto [digitsEnd, status] =
            std::from_chars(pattern.data() + end, pattern.data() + pattern.size(), number);
        // Plain "%s" has no digits to parse, so index and end keep their defaults.
        if (status == std::errc() && digitsEnd < pattern.data() + pattern.size() &&
            *digitsEnd == '$' && number >= 1) {
            index = number - 1;
            end = static_cast<std::size_t>(digitsEnd - pattern.data()) + 1;
        }
        if (end < pattern.size() && pattern[end] == 's' && index < values.size()) {
            text += values.begin()[index];
            // A numbered directive moves the count only when it names the value due next: "%1$s
            // %s" takes values 1 and 2, but "%2$s %s" takes 2 and 1.
            if (index == next)
                ++next;
            i = end;
            continue;
        }
        // Only the '%' is copied here; what follows it is read as ordinary text on the next turn.
        text += pattern[i];
    }
    return text;
}

} // namespace keldora
