// Finds keldora's desktop entry and its icon the way a desktop does: the entry by its id in the
// XDG applications folders, the icon by the entry's Icon key in the icon theme (hicolor when the
// platform names none) in the theme folders of the XDG data folders, the program by the entry's
// Exec key on PATH, and the name a menu shows in the user's language (the entry's Name[LANG] by
// LC_MESSAGES, as the desktop entry rules match it). Prints what it found; exits 1 when
// something is missing. Usage:
// keldora-lookup-check APP_ID
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QStandardPaths>
#include <QTextStream>

#include <cstdio>

namespace {

void Say(const QString& text) {
    std::fputs(qPrintable(text + QLatin1Char('\n')), stdout);
}

QString EntryValue(const QString& path, const QString& key) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&file);
    bool inMainGroup = false;
    for (QString line; in.readLineInto(&line);) {
        if (line.startsWith(QLatin1Char('[')))
            inMainGroup = line == QLatin1String("[Desktop Entry]");
        else if (inMainGroup && line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1).trimmed();
    }
    return {};
}

// The value of key in the language of LC_MESSAGES (LC_ALL, LC_MESSAGES, LANG as set): for
// lang_COUNTRY.ENCODING@MODIFIER, key[lang_COUNTRY@MODIFIER], key[lang_COUNTRY],
// key[lang@MODIFIER], key[lang], then key itself.
QString LocalizedEntryValue(const QString& path, const QString& key) {
    QString messages;
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        messages = qEnvironmentVariable(variable);
        if (!messages.isEmpty())
            break;
    }
    const QString modifier = messages.contains(QLatin1Char('@'))
                                 ? messages.mid(messages.indexOf(QLatin1Char('@')))
                                 : QString();
    const QString languageCountry =
        messages.section(QLatin1Char('@'), 0, 0).section(QLatin1Char('.'), 0, 0);
    const QString language = languageCountry.section(QLatin1Char('_'), 0, 0);
    QStringList locales;
    if (!modifier.isEmpty())
        locales << languageCountry + modifier;
    locales << languageCountry;
    if (!modifier.isEmpty())
        locales << language + modifier;
    locales << language;
    for (const QString& locale : locales) {
        if (locale.isEmpty() || locale == QLatin1String("C") || locale == QLatin1String("POSIX"))
            continue;
        const QString value = EntryValue(path, key + QLatin1Char('[') + locale + QLatin1Char(']'));
        if (!value.isEmpty())
            return value;
    }
    return EntryValue(path, key);
}

} // namespace

int main(int argc, char* argv[]) {
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        Say(QStringLiteral("usage: keldora-lookup-check APP_ID"));
        return 2;
    }
    const QString id = QString::fromLocal8Bit(argv[1]);
    const QString entry = QStandardPaths::locate(QStandardPaths::ApplicationsLocation,
                                                 id + QLatin1String(".desktop"));
    if (entry.isEmpty()) {
        Say(QStringLiteral("no desktop entry %1.desktop in the applications folders").arg(id));
        return 1;
    }
    Say(QStringLiteral("desktop entry: %1").arg(entry));
    Say(QStringLiteral("its name: %1").arg(LocalizedEntryValue(entry, QStringLiteral("Name"))));

    bool ok = true;
    // The program after an "env NAME=VALUE ..." that sets its environment.
    QStringList words =
        EntryValue(entry, QStringLiteral("Exec")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (!words.isEmpty() && words.front() == QLatin1String("env")) {
        words.removeFirst();
        while (!words.isEmpty() && words.front().contains(QLatin1Char('=')))
            words.removeFirst();
    }
    const QString exec = words.value(0);
    const QString program = QStandardPaths::findExecutable(exec);
    if (program.isEmpty()) {
        Say(QStringLiteral("the entry's program '%1' is not on PATH").arg(exec));
        ok = false;
    } else {
        Say(QStringLiteral("its program: %1").arg(program));
    }

    const QString iconName = EntryValue(entry, QStringLiteral("Icon"));
    // The icon theme lookup's folders: ~/.icons, then icons/ in each XDG data folder. Platforms
    // without a desktop theme (offscreen, minimal) give Qt only its own resources.
    QStringList searchPaths{QDir::homePath() + QLatin1String("/.icons")};
    for (const QString& data :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        searchPaths << data + QLatin1String("/icons");
    for (const QString& path : QIcon::themeSearchPaths())
        if (!searchPaths.contains(path))
            searchPaths << path;
    QIcon::setThemeSearchPaths(searchPaths);
    if (QIcon::themeName().isEmpty())
        QIcon::setThemeName(QStringLiteral("hicolor"));
    const QIcon icon = QIcon::fromTheme(iconName);
    QStringList sizes;
    for (const QSize& size : icon.availableSizes())
        sizes << QString::number(size.width());
    if (iconName.isEmpty() || icon.isNull() || sizes.isEmpty()) {
        Say(QStringLiteral("no icon '%1' in the icon theme %2 (searched %3)")
                .arg(iconName, QIcon::themeName(),
                     QIcon::themeSearchPaths().join(QLatin1Char(':'))));
        ok = false;
    } else {
        Say(QStringLiteral("its icon '%1' in the theme %2, sizes %3")
                .arg(iconName, QIcon::themeName(), sizes.join(QLatin1Char(' '))));
    }
    return ok ? 0 : 1;
}
