// RunButton: the run forms' Run button: a white symbol and title on a rounded green fill, "Run Container" with
// "play.fill", or "Running..." with "hourglass" while a run is under way. Unavailable for another reason than a
// run in progress, the fill fades to 0.55; during a run it keeps full green while it does not react.
// Main thread only.
//   auto* run = new RunButton(bar);
//   run->present(state.isBatchActionRunning(), !blocked);
#pragma once

#include <QPushButton>

namespace pallinor {

class RunButton : public QPushButton {
    Q_OBJECT

public:
    static constexpr double dimmedOpacity = 0.55;

    explicit RunButton(QWidget* parent = nullptr);

    void present(bool running, bool enabled);
    bool isDimmed() const { return dimmed_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool presented_ = false;
    bool running_ = false;
    bool dimmed_ = false;
};

} // namespace pallinor
