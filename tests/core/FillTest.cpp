// Values put into a translated message: in order, by number where a language reorders them, and
// never read as directives themselves.
#include "Translate.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

namespace keldora {
namespace {

struct FillCase {
    const char* name;
    std::string_view pattern;
    std::initializer_list<std::string_view> values;
    std::string filled;
};

TEST(FillTest, PutsTheValuesWhereThePatternSays) {
    const FillCase cases[] = {
        {"in order", "Added '%s' at position %s", {"Anna", "3"}, "Added 'Anna' at position 3"},
        {"by number", "%2$s: %1$s", {"first", "second"}, "second: first"},
        {"a number twice", "%1$s and %1$s", {"x"}, "x and x"},
        {"a percent sign", "100%% of %s", {"Anna"}, "100% of Anna"},
        {"a value that looks like a directive", "%s and %s", {"%s", "%1$s"}, "%s and %1$s"},
        {"more directives than values", "%s, %s, %3$s", {"a"}, "a, %s, %3$s"},
        {"other directives as they stand", "%d%% %x %", {}, "%d% %x %"},
        {"number zero", "%0$s", {"a"}, "%0$s"},
        {"no directive", "Nothing to repair", {"unused"}, "Nothing to repair"},
    };
    for (const FillCase& c : cases)
        EXPECT_EQ(Fill(c.pattern, c.values), c.filled) << c.name;
}

} // namespace
} // namespace keldora
