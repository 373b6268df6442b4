// The module keldora-cli loads to draw a chart: a QGuiApplication on the offscreen platform for
// the fonts, then the painting routine into the file's bytes.
#include "ChartModule.h"
#include "ChartFile.h"
#include "Translate.h"

#include <QGuiApplication>

#include <exception>
#include <memory>

namespace {

QtMessageHandler previousHandler = nullptr;

// Qt's notes about the offscreen platform (no runtime folder and the like) are no concern of
// someone drawing a chart into a file; its critical messages still reach standard error.
void QuietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if ((type == QtCriticalMsg || type == QtFatalMsg) && previousHandler != nullptr)
        previousHandler(type, context, message);
}

} // namespace

extern "C" __attribute__((visibility("default"))) bool
KeldoraRenderChart(const keldora::ChartData& chart, keldora::ChartFormat format, std::string& bytes,
                   std::string& error) {
    static_assert(std::is_same_v<decltype(KeldoraRenderChart), keldora::RenderChartFunction>);
    try {
        std::unique_ptr<QGuiApplication> application;
        if (QGuiApplication::instance() == nullptr) {
            previousHandler = qInstallMessageHandler(QuietMessages);
            // No display is needed or used; Qt sees only the program's name and the platform.
            static int argc = 3;
            static char name[] = "keldora-cli";
            static char platformOption[] = "-platform";
            static char platform[] = "offscreen";
            static char* argv[] = {name, platformOption, platform, nullptr};
            application = std::make_unique<QGuiApplication>(argc, argv);
        }
        const QByteArray drawn = keldora::RenderChart(chart, format);
        if (drawn.isEmpty()) {
            error = _("The chart could not be drawn");
            return false;
        }
        bytes.assign(drawn.constData(), static_cast<std::size_t>(drawn.size()));
        return true;
    } catch (const std::exception& failure) {
        error = failure.what();
        return false;
    }
}
