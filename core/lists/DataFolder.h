// The folder of the lists when the window is started from the desktop menu: a menu starts it in
// the home folder, where name.txt and date.txt would lie among the user's own files.
#pragma once

#include <filesystem>

namespace keldora {

// The environment variable that the desktop entry sets to 1 (a start from a terminal keeps the
// current folder).
inline constexpr const char* StartedFromMenuVariable = "KELDORA_STARTED_FROM_MENU";

// $XDG_DATA_HOME/keldora, else HOME/.local/share/keldora. An XDG_DATA_HOME that is unset, empty or
// not absolute is ignored, as the base-directory rules ask. Empty when neither gives a folder.
std::filesystem::path MenuListsFolder(const char* xdgDataHome, const char* home);

// Creates that folder from the environment (and the folders above it that are missing) with
// mode 0700 and makes it the current folder. Throws EKeldoraError with the folder and the
// system's reason when it cannot.
void EnterMenuListsFolder();

} // namespace keldora
