// DockerStatusText: the Docker engine's state in the main window's toolbar, as a plain word: the engine's status
// capitalised word by word, "Disabled" while Docker is switched off, "Unknown" before a status has been read.
// Follows AppState. Main thread only.
//   toolbarRow->addWidget(new DockerStatusText(state, this));
#pragma once

#include <QLabel>

namespace pallinor {

class AppState;

class DockerStatusText : public QLabel {
    Q_OBJECT

public:
    DockerStatusText(AppState& state, QWidget* parent = nullptr);
    void sync();

private:
    AppState& state_;
};

} // namespace pallinor
