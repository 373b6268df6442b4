#include "DataFolder.h"

#include "Errors.h"
#include "SafeText.h"
#include "Translate.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace keldora {

namespace {

// The home folder of the user when HOME is not set, as a login would give it.
const char* HomeOfUser() {
    const passwd* entry = ::getpwuid(::getuid());
    return entry ? entry->pw_dir : nullptr;
}

[[noreturn]] void Refuse(const std::filesystem::path& folder, int error) {
    throw EKeldoraError(Fill(_("Cannot use the folder %s for the lists: %s"),
                             {SafeDisplayText(folder.string()), std::strerror(error)}));
}

} // namespace

std::filesystem::path MenuListsFolder(const char* xdgDataHome, const char* home) {
    if (xdgDataHome && xdgDataHome[0] == '/')
        return std::filesystem::path(xdgDataHome) / "keldora";
    if (home && home[0] == '/')
        return std::filesystem::path(home) / ".local" / "share" / "keldora";
    return {};
}

void EnterMenuListsFolder() {
    const char* home = std::getenv("HOME");
    if (!home || !*home)
        home = HomeOfUser();
    const std::filesystem::path folder = MenuListsFolder(std::getenv("XDG_DATA_HOME"), home);
    if (folder.empty())
        throw EKeldoraError(_("Cannot find the folder for the lists: neither XDG_DATA_HOME nor "
                              "HOME names a folder"));
    // Each missing folder on the way is made 0700: the data folder is the user's own.
    std::filesystem::path made;
    for (const auto& part : folder) {
        made /= part;
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST)
            Refuse(made, errno);
    }
    if (::chdir(folder.c_str()) != 0)
        Refuse(folder, errno);
}

} // namespace keldora
