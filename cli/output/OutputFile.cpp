#include "OutputFile.h"

#include "Errors.h"
#include "PeopleLists.h"
#include "SafeSave.h"
#include "Translate.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

namespace keldora::cli {

namespace {

namespace fs = std::filesystem;

struct FileId {
    dev_t device;
    ino_t inode;
    friend bool operator==(const FileId&, const FileId&) = default;
};

std::optional<FileId> IdOf(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return FileId{info.st_dev, info.st_ino};
}

// Where a write to path lands: each link followed (as a save follows it) until a name that is no
// link, whether or not a file stands there. A loop of links ends where it started to repeat.
fs::path WouldBeTarget(fs::path path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        std::error_code error;
        const fs::path target = fs::read_symlink(path, error);
        if (error)
            return path;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

// The folder and the name a path's last part stands for, compared by the folder's identity.
struct Place {
    std::optional<FileId> folder;
    fs::path name;
};

Place PlaceOf(const fs::path& path) {
    const fs::path folder = path.parent_path();
    return {IdOf(folder.empty() ? fs::path(".") : folder), path.filename()};
}

} // namespace

std::optional<std::string> ListFileReachedBy(const std::string& fileName) {
    const std::optional<FileId> now = IdOf(fileName);
    const Place target = PlaceOf(WouldBeTarget(fileName));
    for (const char* listFile : {NameFileName, DateFileName}) {
        if (now && now == IdOf(listFile))
            return listFile;
        const Place list = PlaceOf(WouldBeTarget(listFile));
        if (target.folder && target.folder == list.folder && target.name == list.name)
            return listFile;
    }
    return std::nullopt;
}

void RefuseListFileTarget(const std::string& fileName, const std::string& verb) {
    if (const auto listFile = ListFileReachedBy(fileName))
        throw EKeldoraError(Fill(_("Refusing to %s over the list file %s"), {verb, *listFile}));
}

std::optional<std::string> ListFileOpenAs(int descriptor) {
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    for (const char* listFile : {NameFileName, DateFileName})
        if (IdOf(listFile) == FileId{info.st_dev, info.st_ino})
            return listFile;
    return std::nullopt;
}

void WriteOutputFile(const std::string& fileName, const std::string& bytes,
                     const std::string& verb) {
    RefuseListFileTarget(fileName, verb);
    SaveFilesTogether({{fileName, {bytes}}});
}

} // namespace keldora::cli
