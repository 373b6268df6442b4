// Tells when a Qt program's event loop has gone idle, and since when: for benchmarks that time an
// action up to the moment the window has done everything it does for it.
#pragma once

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimerEvent>

#include <chrono>
#include <functional>
#include <utility>

namespace keldora::bench {

// The program is idle once no event has been delivered to any object for QuietTime; it became
// idle when its event loop was last about to wait after handling an event. The dispatcher's
// aboutToBlock alone does not tell: the GLib dispatcher emits it before it dispatches what is
// pending, and zero timers (an item view's delayed layout) run after it.
class IdleWatch : public QObject {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr auto QuietTime = std::chrono::milliseconds(40);

    explicit IdleWatch(QObject* parent = nullptr) : QObject(parent) {
        QCoreApplication::instance()->installEventFilter(this);
    }

    // Calls onIdle once, from inside whatever event loop runs then, with the moment the program
    // became idle; the events that the caller posted just before count.
    void WhenIdle(std::function<void(Clock::time_point)> onIdle) {
        if (!blocks_) {
            blocks_ = connect(QAbstractEventDispatcher::instance(),
                              &QAbstractEventDispatcher::aboutToBlock, this, [this] {
                                  if (eventsSinceBlock_ > 0)
                                      lastBlock_ = Clock::now();
                                  eventsSinceBlock_ = 0;
                              });
        }
        lastBlock_ = lastEvent_ = Clock::now();
        eventsSinceBlock_ = 1;
        onIdle_ = std::move(onIdle);
        if (timer_ == 0)
            timer_ = startTimer(std::chrono::milliseconds(5), Qt::PreciseTimer);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != this) {
            ++eventsSinceBlock_;
            lastEvent_ = Clock::now();
        }
        return QObject::eventFilter(watched, event);
    }

    void timerEvent(QTimerEvent* event) override {
        if (event->timerId() != timer_ || Clock::now() - lastEvent_ < QuietTime)
            return;
        killTimer(timer_);
        timer_ = 0;
        // Taken first: onIdle may ask to be told again.
        std::exchange(onIdle_, {})(lastBlock_);
    }

private:
    QMetaObject::Connection blocks_;
    int timer_ = 0;
    Clock::time_point lastBlock_;
    Clock::time_point lastEvent_;
    long eventsSinceBlock_ = 0;
    std::function<void(Clock::time_point)> onIdle_;
};

} // namespace keldora::bench
