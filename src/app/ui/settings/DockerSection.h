// DockerSection: the settings' "Docker" section: the enable toggle and, while Docker is enabled, the docker
// executable's location with its version, Auto-detect and Browse, and the Engine's socket with its own
// Auto-detect (whose outcome AppState reports as an alert). The section keeps nothing. Main thread only.
//   form->addWidget(new DockerSection(state, form));
#pragma once

#include "app/ui/kit/SectionBox.h"

#include <vector>

class QCheckBox;

namespace pallinor {

class AppState;
class PreferenceStatusRow;
class PreferenceValueRow;

class DockerSection : public SectionBox {
    Q_OBJECT

public:
    DockerSection(AppState& state, QWidget* parent);

private:
    void sync();

    AppState& state_;
    QCheckBox* enabled_;
    PreferenceStatusRow* runtimeLocation_;
    PreferenceValueRow* version_;
    PreferenceStatusRow* socketLocation_;
    std::vector<QWidget*> enabledRows_;
};

} // namespace pallinor
