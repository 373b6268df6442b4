// Sweeps locales built by make-locales.sh: for each, the short date format read from it, the shape
// of its D_FMT and whether its date texts read back. Prints one line per locale, then the shapes
// with how many locales have each and the locale that stands for it, then the figures. Exits 1
// when any round trip failed.
//
//   locale_sweep FOLDER [--prefer NAME]... [NAME...]
//
// sweeps the locales named, or every locale in FOLDER.
//
// The locale standing for a shape is the first one preferred (those the tests build anyway), else
// a UTF-8 locale, else any; among equals the one that takes least room in FOLDER, as a rule the
// quickest to build (one that copies a large collation takes minutes).
#include "DateText.h"
#include "LocaleRoundTrip.h"
#include "ShortDateFormat.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace {

using namespace keldora;

// The text in UTF-8, from the locale's own character set.
std::string AsUtf8(const std::string& text) {
    const iconv_t convert = iconv_open("UTF-8", nl_langinfo(CODESET));
    if (convert == reinterpret_cast<iconv_t>(-1))
        return text;
    std::string out(text.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* to = out.data();
    std::size_t outLeft = out.size();
    const bool done = iconv(convert, &in, &inLeft, &to, &outLeft) != static_cast<std::size_t>(-1);
    iconv_close(convert);
    if (!done)
        return text;
    out.resize(out.size() - outLeft);
    return out;
}

// Smaller stands for its shape first: preference, then UTF-8, then room taken, then name.
using Rank = std::tuple<std::size_t, bool, std::uintmax_t, std::string>;

struct Shape {
    int locales = 0;
    Rank example;
};

std::uintmax_t BytesIn(const std::filesystem::path& folder) {
    std::uintmax_t bytes = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
        if (entry.is_regular_file(error))
            bytes += entry.file_size(error);
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: locale_sweep FOLDER [--prefer NAME]... [NAME...]\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    ::setenv("LOCPATH", argv[1], 1);
    std::vector<std::string> preferred;
    int first = 2;
    for (; first + 1 < argc && std::string_view(argv[first]) == "--prefer"; first += 2)
        preferred.emplace_back(argv[first + 1]);
    std::vector<std::string> names(argv + first, argv + argc);
    if (names.empty()) {
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.is_directory() && entry.path().filename().string().front() != '.')
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
    }

    const int currentYear = LocalCurrentYear();
    std::map<std::string, Shape> shapes;
    int tried = 0, held = 0;
    for (const auto& name : names) {
        if (std::setlocale(LC_ALL, name.c_str()) == nullptr) {
            std::printf("%s\tcannot be set\n", name.c_str());
            ++tried;
            continue;
        }
        ReadShortDateFormat();
        const std::string shape = test::DateFormatShape();
        const bool utf8 = std::string_view(nl_langinfo(CODESET)) == "UTF-8";
        const Rank rank{
            static_cast<std::size_t>(std::find(preferred.begin(), preferred.end(), name) -
                                     preferred.begin()),
            !utf8, BytesIn(folder / name), name};
        Shape& seen = shapes[shape];
        if (seen.locales++ == 0 || rank < seen.example)
            seen.example = rank;
        const std::vector<std::string> failures = test::RoundTripFailures(currentYear);
        ++tried;
        held += failures.empty() ? 1 : 0;
        const ShortDateFormat& format = CurrentShortDateFormat();
        std::printf("%s\t%s\t%s\t%s\t%c\t%s\n", name.c_str(), nl_langinfo(CODESET),
                    AsUtf8(nl_langinfo(D_FMT)).c_str(), AsUtf8(format.pattern).c_str(),
                    format.separator,
                    failures.empty() ? "held" : ("FAILED " + AsUtf8(failures.front())).c_str());
    }
    std::setlocale(LC_ALL, "C");

    std::printf("\nshape\tlocales\texample\n");
    for (const auto& [shape, seen] : shapes)
        std::printf("%s\t%d\t%s\n", shape.c_str(), seen.locales,
                    std::get<std::string>(seen.example).c_str());
    std::printf("\nlocales tried: %d\nshapes of D_FMT: %zu\nround trips held: %d of %d\n", tried,
                shapes.size(), held, tried);
    return held == tried ? 0 : 1;
}
