// The window's words in the language of LC_MESSAGES: the Qt catalogue of the window's own texts
// and Qt's, and the gettext catalogue that the chart and the core's messages come from.
#pragma once

#include <filesystem>

namespace keldora {

// Loads the catalogues of the program in programFolder: the installed ones (../share/keldora/
// translations) or, in a build, the ones the build writes (translations beside the program).
// A language without a catalogue, and the C locale, keep the texts in English.
void InstallTranslations(const std::filesystem::path& programFolder);

} // namespace keldora
