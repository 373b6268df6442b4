// Where each program finds its gettext catalogues.
#pragma once

#include <filesystem>

namespace keldora {

// The folder of the running program's file.
std::filesystem::path ProgramFolder();

// Points the "keldora" catalogue at the locale folder of the program in programFolder: the
// installed one (../share/locale) or, in a build, the one the build writes (locale beside the
// program, or beside its folder). Without one, every text stays in English.
void BindTranslations(const std::filesystem::path& programFolder);

} // namespace keldora
