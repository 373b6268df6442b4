#include "WindowTranslations.h"

#include "Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QString>
#include <QTranslator>

#include <array>
#include <clocale>
#include <cstring>
#include <system_error>

namespace keldora {

namespace fs = std::filesystem;

namespace {

// Installs the catalogue name_<language>.qm from folder, when there is one for the language.
void InstallCatalogue(const QLocale& language, const QString& name, const QString& folder) {
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(language, name, QStringLiteral("_"), folder))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

} // namespace

void InstallTranslations(const fs::path& programFolder) {
    BindTranslations(programFolder);
    // gettext keeps every text in English in the C locale, whatever LANGUAGE says: so does the
    // window.
    const char* messages = std::setlocale(LC_MESSAGES, nullptr);
    if (messages == nullptr || std::strcmp(messages, "C") == 0 ||
        std::strcmp(messages, "POSIX") == 0)
        return;
    const QLocale language = QLocale::system();
    const std::array<fs::path, 2> folders{programFolder / ".." / "share" / "keldora" /
                                              "translations",
                                          programFolder / "translations"};
    for (const fs::path& folder : folders) {
        std::error_code error;
        if (fs::is_directory(folder, error)) {
            InstallCatalogue(language, QStringLiteral("window"),
                             QString::fromStdString(folder.lexically_normal().string()));
            break;
        }
    }
    // Qt's own words: the buttons of a message box, a line edit's context menu.
    InstallCatalogue(language, QStringLiteral("qtbase"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

} // namespace keldora
