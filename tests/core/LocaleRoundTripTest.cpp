// Date texts read back in a spread of locales: one for each shape of D_FMT among the supported
// locales (locale-spread.txt, written by scripts/locale-sweep) and those that once wrote texts
// that did not.
#include "LocaleRoundTrip.h"

#include "DateText.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <string>
#include <vector>

namespace keldora {
namespace {

// The first word of each line that is not a comment.
std::vector<std::string> SpreadLocales() {
    std::vector<std::string> names;
    std::ifstream in(KELDORA_LOCALE_SPREAD);
    for (std::string line; std::getline(in, line);) {
        const std::string name = line.substr(0, line.find_first_of(" \t"));
        if (!name.empty() && name.front() != '#')
            names.push_back(name);
    }
    return names;
}

class LocaleRoundTripTest : public ::testing::TestWithParam<std::string> {};

TEST_P(LocaleRoundTripTest, EveryDayReadsBackAsWritten) {
    const test::LocaleScope scope(GetParam());
    const std::vector<std::string> failures = test::RoundTripFailures(LocalCurrentYear());
    for (const auto& failure : failures)
        ADD_FAILURE() << GetParam() << " (pattern " << CurrentShortDateFormat().pattern
                      << ", separator " << CurrentShortDateFormat().separator << "): " << failure;
}

TEST(LocaleRoundTrip, TheSpreadIsThere) {
    EXPECT_FALSE(SpreadLocales().empty()) << "no locales in " << KELDORA_LOCALE_SPREAD;
}

INSTANTIATE_TEST_SUITE_P(Spread, LocaleRoundTripTest, ::testing::ValuesIn(SpreadLocales()),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                             std::string name = param.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

} // namespace
} // namespace keldora
