// QtScheduler: the application's Scheduler: precise QTimers on the thread that made it (the main thread) and the
// system clock. Timers still pending when the scheduler goes are stopped with it.
//   auto scheduler = std::make_shared<QtScheduler>();
#pragma once

#include "app/state/Scheduler.h"

#include <QObject>

namespace pallinor {

class QtScheduler final : public Scheduler {
public:
    QtScheduler();
    ~QtScheduler() override;

    Date now() const override;
    ScheduledTimer scheduleOnce(Duration delay, Callback callback) override;
    ScheduledTimer scheduleRepeating(Duration interval, Callback callback) override;

private:
    ScheduledTimer schedule(Duration interval, bool repeating, Callback callback);

    QObject timerParent_;
};

} // namespace pallinor
