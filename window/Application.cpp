#include "Application.h"

#include "Errors.h"
#include "LocaleText.h"
#include "SafeText.h"

#include <QMessageBox>
#include <QPixmap>
#include <QWidget>

#include <csignal>

#include "MainIcon.xpm"

namespace keldora {

namespace {

// Qt keeps a reference to the argument count for the application's lifetime.
int& ProgramNameOnly(int argc) {
    static int count = 0;
    count = argc > 0 ? 1 : 0;
    return count;
}

void ShowErrorBox(const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText); // a message quotes the user's text, never markup
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

} // namespace

QString ApplicationTitle(const QString& executableFileName) {
    QString title = executableFileName.left(255);
    title = title.mid(title.lastIndexOf(QLatin1Char('/')) + 1);
    if (const auto dot = title.indexOf(QLatin1Char('.')); dot >= 0)
        title.truncate(dot);
    const qsizetype first = !title.isEmpty() && title.front().isHighSurrogate() ? 2 : 1;
    return title.left(first) + title.mid(first).toLower();
}

QIcon MainIcon() {
    return QIcon(QPixmap(MainIconXpm));
}

Application::Application(int& argc, char** argv) : QApplication(ProgramNameOnly(argc), argv) {
    KeepUsersCharset();
    // A file-size limit then fails the write ("Stream write error") instead of killing the
    // program in the middle of a save.
    std::signal(SIGXFSZ, SIG_IGN);
    title_ = ApplicationTitle(applicationFilePath());
    setWindowIcon(MainIcon());
}

Application& Application::Instance() {
    auto* application = qobject_cast<Application*>(QCoreApplication::instance());
    Q_ASSERT(application);
    return *application;
}

void Application::ReportFailure(const std::string& message) {
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    // An open drop-down holds the keyboard and the mouse; the box must have them.
    for (QWidget* popup = QApplication::activePopupWidget(); popup;) {
        popup->close();
        QWidget* next = QApplication::activePopupWidget();
        popup = next != popup ? next : nullptr;
    }
    // A message may quote a name or a date text as the user gave it.
    const std::string shown = SafeDisplayText(WithFullStop(message));
    const QString text = DecodeLocaleText(shown);
    if (reporter_)
        reporter_(title_, text);
    else
        ShowErrorBox(title_, text);
}

} // namespace keldora
