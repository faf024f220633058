/*
 * Wraps each scheduled callback in a QTimer owned by the scheduler's parent object and hands back
 * a handle that stops it. The timer goes at whichever comes first: the handle's cancellation or
 * the scheduler's end.
 */
#include "app/state/QtScheduler.h"

#include <QPointer>
#include <QTimer>

namespace pallinor {

namespace {

class QtTimerBody final : public ScheduledTimer::Body {
public:
    explicit QtTimerBody(QTimer* timer)
        : timer_(timer) {}
    ~QtTimerBody() override { cancel(); }

    void cancel() override {
        if (timer_) {
            timer_->stop();
            // Deferred, because cancel() may be called from the timer's own timeout callback,
            // where deleting it at once would destroy the sender mid-signal.
            timer_->deleteLater();
            timer_ = nullptr;
        }
    }

private:
    // Becomes null when the scheduler deletes the timer first, so a late cancel() does nothing.
    QPointer<QTimer> timer_;
};

} // namespace

QtScheduler::QtScheduler() = default;
QtScheduler::~QtScheduler() = default;

Date QtScheduler::now() const {
    return Date::now();
}

ScheduledTimer QtScheduler::scheduleOnce(Duration delay, Callback callback) {
    return schedule(delay, false, std::move(callback));
}

ScheduledTimer QtScheduler::scheduleRepeating(Duration interval, Callback callback) {
    return schedule(interval, true, std::move(callback));
}

ScheduledTimer QtScheduler::schedule(Duration interval, bool repeating, Callback callback) {
    auto* timer = new QTimer(&timerParent_);
    // A coarse timer may fire up to 5 % of its wait early or late, which the statistics loop's 5-second spacing
    // would show.
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(!repeating);
    timer->setInterval(interval);
    QObject::connect(timer, &QTimer::timeout, timer, std::move(callback));
    timer->start();
    return ScheduledTimer(std::make_shared<QtTimerBody>(timer));
}

} // namespace pallinor
