// ContainerSystemStatusCard: the System Status card of the Container System page: the status symbol in its colour,
// the status as a title and as it is, and Start and Stop, or "Unable to load system status" while no status is
// known. Start starts AppState.startSystem as a screen task; Stop only asks (stopRequested), since the page
// confirms first. Neither is held off while its work runs. Follows AppState. Main thread only.
//   auto* status = new ContainerSystemStatusCard(state, page);
//   connect(status, &ContainerSystemStatusCard::stopRequested, page, &Page::confirmStop);
#pragma once

#include "app/ui/kit/CardFrame.h"

class QLabel;
class QPushButton;

namespace pallinor {

class AppState;

class ContainerSystemStatusCard : public CardFrame {
    Q_OBJECT

public:
    ContainerSystemStatusCard(AppState& state, QWidget* parent);

    void sync();

    QWidget* statusRows() const { return statusRows_; }
    QLabel* symbolLabel() const { return symbol_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* statusLabel() const { return status_; }
    QPushButton* startButton() const { return start_; }
    QPushButton* stopButton() const { return stop_; }
    QLabel* unavailableLabel() const { return unavailable_; }

signals:
    void stopRequested();

private:
    AppState& state_;
    QLabel* symbol_;
    QLabel* title_;
    QLabel* status_;
    QPushButton* start_;
    QPushButton* stop_;
    QWidget* statusRows_;
    QLabel* unavailable_;
};

} // namespace pallinor
