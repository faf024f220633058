// BusyOverlay: a small busy indicator laid over the top-trailing corner of a widget (a table that keeps its rows
// while they reload), inset 12 points from both edges; it follows the widget's size and stays above its other
// children. Hidden until the screen shows it. Main thread only.
//   auto* busy = new BusyOverlay(table);
//   busy->setVisible(state.isLoading());
#pragma once

#include "app/ui/kit/BusyIndicator.h"

namespace pallinor {

class BusyOverlay final : public BusyIndicator {
    Q_OBJECT

public:
    static constexpr int inset = 12;
    static constexpr int width = 80;

    // The overlay becomes a child of `covered`.
    explicit BusyOverlay(QWidget* covered);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
};

} // namespace pallinor
