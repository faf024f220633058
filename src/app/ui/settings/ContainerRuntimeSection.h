// ContainerRuntimeSection: the settings' "Container Runtime" section: the enable toggle and, while the runtime
// is enabled, the backend mode, its note, the executable's location with Auto-detect and Browse. Every change
// goes to AppState's setters and savers; the section keeps nothing. Main thread only.
//   form->addWidget(new ContainerRuntimeSection(state, form));
#pragma once

#include "app/ui/kit/SectionBox.h"

#include <vector>

class QCheckBox;

namespace pallinor {

class AppState;
class PreferenceStatusRow;
class SegmentedPicker;

class ContainerRuntimeSection : public SectionBox {
    Q_OBJECT

public:
    ContainerRuntimeSection(AppState& state, QWidget* parent);

private:
    void sync();

    AppState& state_;
    QCheckBox* enabled_;
    SegmentedPicker* backend_;
    PreferenceStatusRow* location_;
    std::vector<QWidget*> enabledRows_;
};

} // namespace pallinor
