// Loaded into a Qt program by LD_PRELOAD, it tells a waiting timer the moment the program's
// first window has been shown: when KELDORA_SHOWN_FD names an open descriptor, one byte is
// written to it once the first window has been exposed and painted. With KELDORA_SHOWN_WHEN=idle
// it waits on until the program is idle after that exposure and writes instead the moment it
// became so, as the 8 bytes of a steady_clock time point (CLOCK_MONOTONIC, the same clock in
// every process). The same probe goes into the program measured and into its baseline, so
// neither is changed for the sake of the timing.
#include "IdleWatch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMetaObject>
#include <QObject>
#include <QStyleHints>
#include <QWindow>

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

class ShownProbe : public QObject {
public:
    ShownProbe(int fd, bool idle) : fd_(fd), idle_(idle) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (fd_ >= 0 && event->type() == QEvent::Expose) {
            const auto* window = qobject_cast<QWindow*>(watched);
            if (window && window->isExposed()) {
                if (idle_) {
                    WatchForIdle();
                } else {
                    // Queued, so that the byte goes out once the window has handled the
                    // exposure, that is, has painted itself.
                    QMetaObject::invokeMethod(this, &ShownProbe::Report, Qt::QueuedConnection);
                }
            }
        }
        return false;
    }

private:
    void WatchForIdle() {
        if (idleWatch_ != nullptr)
            return;
        // A blinking cursor would keep the program from ever being idle.
        QGuiApplication::styleHints()->setCursorFlashTime(0);
        idleWatch_ = new keldora::bench::IdleWatch(this);
        idleWatch_->WhenIdle([this](keldora::bench::IdleWatch::Clock::time_point when) {
            const auto ticks = when.time_since_epoch().count();
            if (fd_ >= 0 && ::write(fd_, &ticks, sizeof ticks) != sizeof ticks) {
                // The timer has gone; nothing is waiting.
            }
            Close();
        });
    }

    void Close() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

    void Report() {
        if (fd_ < 0)
            return;
        const char shown = 's';
        if (::write(fd_, &shown, 1) != 1) {
            // The timer has gone; nothing is waiting for the byte.
        }
        Close();
    }

    int fd_;
    bool idle_;
    keldora::bench::IdleWatch* idleWatch_ = nullptr;
};

void InstallShownProbe() {
    const char* fdText = std::getenv("KELDORA_SHOWN_FD");
    if (fdText == nullptr || *fdText == '\0')
        return;
    char* end = nullptr;
    const long fd = std::strtol(fdText, &end, 10);
    if (*end != '\0' || fd < 0)
        return;
    const char* when = std::getenv("KELDORA_SHOWN_WHEN");
    auto* probe =
        new ShownProbe(static_cast<int>(fd), when != nullptr && std::string(when) == "idle");
    probe->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(probe);
}

} // namespace

// Runs inside QCoreApplication's constructor, whatever program constructs it.
Q_COREAPP_STARTUP_FUNCTION(InstallShownProbe)
