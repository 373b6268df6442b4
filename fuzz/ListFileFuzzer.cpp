// Fuzzes the list files: any bytes in name.txt and date.txt load as the entries that the line
// rules give; saving them writes each entry with CR LF and nothing else, leaves no other file
// behind, and loading that gives the same entries again. The first input byte says where the
// rest is cut between the two files; the second how often each file's part is repeated (once,
// unless it is 240 or more: then up to 32 times), so that lists outgrow the buffers of reading
// and saving; name.txt is also mapped, as the list commands load it. The files live in a folder
// of their own, named by full paths: libFuzzer itself works with paths relative to the current
// folder.
#include "CaseCompare.h"
#include "ListFile.h"
#include "ListFiles.h"
#include "PeopleLists.h"
#include "ShortDateFormat.h"

#include <fcntl.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace keldora;
namespace fs = std::filesystem;

fs::path workFolder;

// The line rules written out on their own: bytes up to the first NUL; an entry ends at CR, LF or
// the end; then one CR and one LF are skipped if they follow.
EntryList ExpectedEntries(std::string_view bytes) {
    // A UTF-8 byte-order mark at the very start is not part of the first entry.
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    EntryList entries;
    std::string entry;
    std::size_t i = 0;
    while (i < bytes.size() && bytes[i] != '\0') {
        const char c = bytes[i++];
        if (c != '\r' && c != '\n') {
            entry += c;
            if (i < bytes.size() && bytes[i] != '\0')
                continue;
            entries.push_back(entry);
            break;
        }
        entries.push_back(entry);
        entry.clear();
        if (c == '\r' && i < bytes.size() && bytes[i] == '\n')
            ++i;
    }
    return entries;
}

std::string CanonicalBytes(const EntryList& entries) {
    std::string bytes;
    // A first entry that begins with the mark's bytes is written after a mark of its own, which
    // the next load reads past.
    if (!entries.empty() && std::string_view(entries[0]).starts_with("\xEF\xBB\xBF"))
        bytes = "\xEF\xBB\xBF";
    for (const auto& entry : entries)
        bytes.append(entry).append("\r\n");
    return bytes;
}

fs::path nameFile, dateFile;

void Put(const fs::path& file, std::string_view bytes) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        std::abort(); // the fuzzer's own folder must take the input
    ::close(fd);
}

std::string Get(const fs::path& file) {
    std::string bytes;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        std::abort();
    char buffer[65536];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    return bytes;
}

void RemoveWorkFolder() {
    std::error_code ignored;
    fs::remove_all(workFolder, ignored);
}

void CheckEntries(const EntryList& entries) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].find_first_of(std::string_view("\0\r\n", 3)) != std::string::npos)
            std::abort();
        // Each look-up walks the list from its start: the first entries and the last suffice.
        if (i >= 64 && i + 1 != entries.size())
            continue;
        // A name is found at its own position or at an earlier one equal in any letter case.
        const std::ptrdiff_t found = FindName(entries, entries[i]);
        if (found < 0 || static_cast<std::size_t>(found) > i ||
            !EqualIgnoringCase(entries[static_cast<std::size_t>(found)], entries[i]) ||
            !EqualIgnoringCase(entries[i], entries[static_cast<std::size_t>(found)]))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A memory-backed folder where there is one: every iteration saves, and saving flushes.
    const fs::path base = fs::is_directory("/dev/shm") && ::access("/dev/shm", W_OK) == 0
                              ? fs::path("/dev/shm")
                              : fs::temp_directory_path();
    std::string pattern = (base / "keldora-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        std::abort();
    workFolder = pattern;
    nameFile = workFolder / NameFileName;
    dateFile = workFolder / DateFileName;
    std::atexit(RemoveWorkFolder);
    // A multi-byte charset, so that the case rules meet bytes that do not decode.
    if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr)
        std::setlocale(LC_ALL, "C");
    ReadShortDateFormat();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    if (input.size() < 2)
        return 0;
    const auto share = static_cast<unsigned char>(input[0]);
    const auto repeat = static_cast<unsigned char>(input[1]);
    input.remove_prefix(2);
    const std::size_t cut = input.size() * share / 255;
    const std::size_t copies = repeat < 240 ? 1 : 2 * (repeat - 240) + 2;
    std::string nameBytes, dateBytes;
    for (std::size_t i = 0; i < copies; ++i) {
        nameBytes += input.substr(0, cut);
        dateBytes += input.substr(cut);
    }
    Put(nameFile, nameBytes);
    Put(dateFile, dateBytes);

    // As the people lists load and save: name.txt, then date.txt.
    EntryList nameList{"held before"}, dateList{"held before"};
    ReadListFile(nameFile, nameList);
    ReadListFile(dateFile, dateList);
    const EntryList names = ExpectedEntries(nameBytes);
    const EntryList dates = ExpectedEntries(dateBytes);
    if (nameList != names || dateList != dates)
        std::abort();
    CheckEntries(nameList);
    // Mapped as the list commands map them, the same entries; one appended after them in the
    // mapping's room, or after a copy, changes the list and not the file.
    EntryList mapped;
    ReadListFile(nameFile, mapped, ListFileAccess::Map);
    if (mapped != names)
        std::abort();
    mapped.push_back("appended");
    if (mapped.size() != names.size() + 1 || mapped.back() != "appended" ||
        Get(nameFile) != nameBytes)
        std::abort();

    WriteListFile(nameFile, nameList);
    WriteListFile(dateFile, dateList);
    if (Get(nameFile) != CanonicalBytes(names) || Get(dateFile) != CanonicalBytes(dates))
        std::abort();
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(workFolder))
        ++files;
    if (files != 2)
        std::abort(); // a temporary file was left behind

    EntryList again;
    ReadListFile(nameFile, again);
    if (again != names)
        std::abort();
    ReadListFile(dateFile, again);
    if (again != dates)
        std::abort();
    return 0;
}
