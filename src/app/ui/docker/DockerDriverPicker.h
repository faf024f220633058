// DockerDriverPicker: the "Driver" row of the Docker create sheets: a pop-up of the engine's plug-ins of one kind,
// always offering the chosen driver (kept chosen when a later plug-in list drops it), and beneath it a hint while no
// socket is configured or no plug-ins are loaded. When shown it loads the plug-ins once, only with a socket, an
// empty list of its kind and no load running; it never retries. Main thread only; the state outlives it.
//   auto* driver = new DockerDriverPicker(state, {.plugins = &AppState::dockerVolumePlugins, ...}, group);
#pragma once

#include "app/state/AppState.h"

#include <QWidget>

#include <string>
#include <vector>

class QLabel;

namespace pallinor {

class ValuePicker;

// The plug-ins, else the current driver alone; the current driver appended when missing; sorted by plain text
// comparison, duplicates kept.
std::vector<std::string> availableDockerDrivers(std::vector<std::string> plugins, const std::string& current);

class DockerDriverPicker : public QWidget {
    Q_OBJECT

public:
    struct Configuration {
        std::vector<std::string> (AppState::*plugins)() const = nullptr;
        std::string initialDriver;
        std::string noSocketHint;
        std::string noPluginsHint;
    };

    DockerDriverPicker(AppState& state, Configuration configuration, QWidget* parent);

    const std::string& driver() const { return driver_; }
    ValuePicker* picker() const { return picker_; }
    // The hint shown, or null while none is.
    QLabel* hint() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void sync();

    AppState& state_;
    Configuration configuration_;
    std::string driver_;
    ValuePicker* picker_;
    QLabel* hint_;
    bool loadTried_ = false;
};

} // namespace pallinor
