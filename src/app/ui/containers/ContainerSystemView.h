// ContainerSystemView: the Container System page: how Pallinor reaches the container runtime and whether that
// works. Top to bottom: the runtime header card; in API mode the Service Management card; in command-line mode
// with a `container` found the System Status card and the System Logs card, which takes the height left. A change of
// mode or version re-lays the page out. Each time the page is shown it starts one screen task by mode: the API health
// check; nothing without a `container`; else the status load, once more after 2 seconds of the state's scheduler while
// no status is known, then the system logs. The tasks hold only the state, so they run on when the page goes. Stop asks
// in "Stop Container System?" first. Main thread only; the page switch makes the page.
//   auto* page = new ContainerSystemView(state, window);
#pragma once

#include <QWidget>

class QVBoxLayout;

namespace pallinor {

class AppState;
class ContainerRuntimeHeaderCard;
class ContainerSystemLogsPanel;
class ContainerSystemStatusCard;
class SheetBinding;

class ContainerSystemView final : public QWidget {
    Q_OBJECT

public:
    explicit ContainerSystemView(AppState& state, QWidget* parent = nullptr);

    // Shows the cards of the current mode; idempotent.
    void sync();

    ContainerRuntimeHeaderCard* headerCard() const { return header_; }
    QWidget* serviceManagementCard() const { return serviceManagement_; }
    ContainerSystemStatusCard* statusCard() const { return status_; }
    ContainerSystemLogsPanel* logsPanel() const { return logs_; }
    SheetBinding* stopSheet() const { return stopSheet_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    AppState& state_;
    ContainerRuntimeHeaderCard* header_;
    QWidget* serviceManagement_;
    ContainerSystemStatusCard* status_;
    ContainerSystemLogsPanel* logs_;
    QVBoxLayout* layout_;
    bool showStopConfirmation_ = false;
    SheetBinding* stopSheet_;
};

} // namespace pallinor
