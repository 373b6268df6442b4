#include "Application.h"

#include "Accessibility.h"
#include "Errors.h"
#include "LocaleText.h"
#include "SafeText.h"
#include "Translations.h"
#include "WindowTranslations.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QMessageBox>
#include <QPixmap>
#include <QWidget>

#include <array>
#include <csignal>
#include <limits>

#include "MainIcon.h"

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

// The sixteen colours of the classic 4-bit palette.
constexpr std::array<QRgb, 16> Palette16 = {
    0xff000000, 0xff800000, 0xff008000, 0xff808000, 0xff000080, 0xff800080, 0xff008080, 0xffc0c0c0,
    0xff808080, 0xffff0000, 0xff00ff00, 0xffffff00, 0xff0000ff, 0xffff00ff, 0xff00ffff, 0xffffffff};

QRgb NearestOf16(QRgb colour) {
    QRgb best = Palette16.front();
    int bestDistance = std::numeric_limits<int>::max();
    for (const QRgb candidate : Palette16) {
        const int r = qRed(colour) - qRed(candidate);
        const int g = qGreen(colour) - qGreen(candidate);
        const int b = qBlue(colour) - qBlue(candidate);
        if (const int distance = r * r + g * g + b * b; distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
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
    // The project's drawing as rendered at build time, put in 16 colours without dithering (a
    // dithered icon of this size looks noisy); a pixel is either opaque or transparent.
    // The reader is told the format and not to guess it: guessing asks every image-format plugin
    // (SVG, GIF, JPEG, ...), loading each one, which costs start-up more than the decoding itself.
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(MainIconPng),
                                               static_cast<qsizetype>(sizeof MainIconPng));
    QBuffer device(&bytes);
    QImageReader reader(&device, "png");
    reader.setAutoDetectImageFormat(false);
    QImage image = reader.read()
                       .convertToFormat(QImage::Format_ARGB32)
                       .scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qAlpha(line[x]) < 128 ? qRgba(0, 0, 0, 0) : NearestOf16(line[x]);
    }
    return QIcon(QPixmap::fromImage(image));
}

Application::Application(int& argc, char** argv) : QApplication(ProgramNameOnly(argc), argv) {
    KeepUsersCharset();
    InstallTranslations(ProgramFolder());
    // A file-size limit then fails the write ("Stream write error") instead of killing the
    // program in the middle of a save.
    std::signal(SIGXFSZ, SIG_IGN);
    title_ = ApplicationTitle(applicationFilePath());
    setWindowIcon(MainIcon());
    InstallAccessibility();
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
    ShowFailure(title_, text);
}

void Application::ShowFailure(const QString& caption, const QString& text) {
    ShowErrorBox(caption, text);
}

} // namespace keldora
