// What the event loop does after a refresh, for widget benchmarks that run no loop. settleWidgets(), inside the
// timed part: the widgets let go are deleted (outside a loop only when asked for by type) and the layouts run.
// deliverPostedEventsUntimed(), after each timed pass: every other posted event (polish, updates, paints) is
// delivered with the clock paused. Qt compacts its queue of posted events only in a pass that filters none out, so
// without it the queue, and every pass over it, grew with each widget made: a rebuild cost more at each repetition
// (about 600 bytes and a longer scan per row made).
//   table->setRows(rows);
//   pallinor::bench::settleWidgets();
//   pallinor::bench::deliverPostedEventsUntimed(state);
#pragma once

#include <QApplication>

#include <benchmark/benchmark.h>

namespace pallinor::bench {

inline void settleWidgets() {
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

inline void deliverPostedEventsUntimed(benchmark::State& state) {
    state.PauseTiming();
    QApplication::sendPostedEvents();
    state.ResumeTiming();
}

} // namespace pallinor::bench
