// DockerSystemView: the Docker System page: is the `docker` command line there (with a link to the Docker Desktop
// download page when it is not), the daemon's status, the socket location, the engine's plug-ins and its events.
// Without a version only the first card shows. Each time the page is shown an empty "Since" gets the moment an
// hour before the state's clock, and, with a version, one screen task loads the status, the plug-ins and the
// events; the task holds only the state, so it runs on when the page goes. The page starts and stops nothing of
// the engine. Main thread only; the page switch makes the page.
//   auto* page = new DockerSystemView(state, window);
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace pallinor {

class AppState;
class CardFrame;
class DockerEventsCard;
class DockerPluginsCard;

class DockerSystemView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int statusIconSize = 8;
    static constexpr int accessibleStatusIconSize = 14;

    explicit DockerSystemView(AppState& state, QWidget* parent = nullptr);

    void sync();

    CardFrame* commandLineCard() const { return commandLine_; }
    CardFrame* statusCard() const { return status_; }
    CardFrame* socketCard() const { return socket_; }
    DockerPluginsCard* pluginsCard() const { return plugins_; }
    DockerEventsCard* eventsCard() const { return events_; }
    QPushButton* downloadLink() const { return download_; }
    QLabel* statusIcon() const { return statusIcon_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    CardFrame* makeCommandLineCard();
    CardFrame* makeStatusCard();
    CardFrame* makeSocketCard();
    void syncCommandLine();
    void syncStatus();
    void syncSocket();

    AppState& state_;
    QLabel* installedSymbol_ = nullptr;
    QLabel* version_ = nullptr;
    QWidget* installed_ = nullptr;
    QLabel* missingSymbol_ = nullptr;
    QWidget* missing_ = nullptr;
    QPushButton* download_ = nullptr;
    QLabel* statusIcon_ = nullptr;
    QLabel* statusTitle_ = nullptr;
    QLabel* statusText_ = nullptr;
    QWidget* statusRow_ = nullptr;
    QLabel* statusMissing_ = nullptr;
    QLabel* socketSymbol_ = nullptr;
    QLabel* socketTitle_ = nullptr;
    QLabel* socketDetail_ = nullptr;
    CardFrame* commandLine_;
    CardFrame* status_;
    CardFrame* socket_;
    DockerPluginsCard* plugins_;
    DockerEventsCard* events_;
    QVBoxLayout* layout_;
};

} // namespace pallinor
