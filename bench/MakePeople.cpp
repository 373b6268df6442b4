// Writes name.txt and date.txt of made-up people into a folder, for the programs' benchmarks:
//   make_people COUNT FOLDER
// Dates are written by the short date format of the locale (LC_TIME), as the programs read them.
#include "SamplePeople.h"

#include "ShortDateFormat.h"

#include <clocale>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

int main(int argc, char* argv[]) {
    std::setlocale(LC_ALL, "");
    keldora::ReadShortDateFormat();
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_people COUNT FOLDER\n");
        return 2;
    }
    try {
        const auto count = static_cast<std::size_t>(std::stoul(argv[1]));
        std::filesystem::create_directories(argv[2]);
        keldora::bench::WriteSamplePeople(argv[2], count);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_people: %s\n", error.what());
        return 1;
    }
    return 0;
}
