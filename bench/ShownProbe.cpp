// Loaded into a Qt program by LD_PRELOAD, it tells a waiting timer the moment the program's
// first window has been shown: when KELDORA_SHOWN_FD names an open descriptor, one byte is
// written to it once the first window has been exposed and painted. The same probe goes into the
// program measured and into its baseline, so neither is changed for the sake of the timing.
#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QWindow>

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

class ShownProbe : public QObject {
public:
    explicit ShownProbe(int fd) : fd_(fd) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (fd_ >= 0 && event->type() == QEvent::Expose) {
            const auto* window = qobject_cast<QWindow*>(watched);
            if (window && window->isExposed()) {
                // Queued, so that the byte goes out once the window has handled the exposure,
                // that is, has painted itself.
                QMetaObject::invokeMethod(this, &ShownProbe::Report, Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    void Report() {
        if (fd_ < 0)
            return;
        const char shown = 's';
        if (::write(fd_, &shown, 1) != 1) {
            // The timer has gone; nothing is waiting for the byte.
        }
        ::close(fd_);
        fd_ = -1;
    }

    int fd_;
};

void InstallShownProbe() {
    const char* fdText = std::getenv("KELDORA_SHOWN_FD");
    if (fdText == nullptr || *fdText == '\0')
        return;
    char* end = nullptr;
    const long fd = std::strtol(fdText, &end, 10);
    if (*end != '\0' || fd < 0)
        return;
    auto* probe = new ShownProbe(static_cast<int>(fd));
    probe->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(probe);
}

} // namespace

// Runs inside QCoreApplication's constructor, whatever program constructs it.
Q_COREAPP_STARTUP_FUNCTION(InstallShownProbe)
