// DockerPluginsCard: the Docker System page's plug-in card: a header with "Refresh Plugins", one status line (no
// socket, a first load's error, not loaded yet), the network, volume and log plug-ins in that order, and after a
// failed refresh of an earlier snapshot "Refresh failed: " with the error below the lists that stay. Follows
// AppState. Main thread only.
//   auto* plugins = new DockerPluginsCard(state, page);
#pragma once

#include "app/ui/kit/CardFrame.h"

#include <array>

class QLabel;
class QPushButton;

namespace pallinor {

class AppState;
class BusyIndicator;

class DockerPluginsCard final : public CardFrame {
    Q_OBJECT

public:
    DockerPluginsCard(AppState& state, QWidget* parent);

    void sync();

    QPushButton* refreshButton() const { return refresh_; }
    BusyIndicator* busyIndicator() const { return busy_; }
    QLabel* statusLine() const { return statusLine_; }
    // Network, volume and log, in that order.
    const std::array<QLabel*, 3>& pluginLists() const { return lists_; }
    QLabel* refreshFailure() const { return refreshFailure_; }

private:
    AppState& state_;
    QPushButton* refresh_;
    BusyIndicator* busy_;
    QLabel* statusLine_;
    std::array<QLabel*, 3> lists_{};
    QLabel* refreshFailure_;
};

} // namespace pallinor
