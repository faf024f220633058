// DockerVolumeCreateView: the "Create Docker Volume" sheet: a name, a driver among the engine's volume plug-ins
// ("local" at first), and the label and driver-option rows, under a fixed heading. While the trimmed name is a
// listed volume's, a note says that creating it keeps that volume unchanged (the engine answers with the old volume
// and drops the new labels and options). Create, offered while the name is not blank and the state is not loading,
// hands the request to AppState and closes the sheet when that returns, success or not. Main thread only; the page
// owns the sheet through its SheetBinding.
//   new DockerVolumeCreateView(state, [page] { if (page) page->closeCreateSheet(); }, window);
#pragma once

#include "app/docker/DockerCreateOptions.h"
#include "app/ui/kit/ResourceCreateSheet.h"

#include <functional>

class QLabel;

namespace pallinor {

class AppState;
class DockerDriverPicker;
class DockerOptionRows;

class DockerVolumeCreateView : public ResourceCreateSheet {
    Q_OBJECT

public:
    static constexpr ResourceCreateSheetSize size{.minimumWidth = 560, .minimumHeight = 380, .idealHeight = 520};

    DockerVolumeCreateView(AppState& state, std::function<void()> close, QWidget* parent);

    bool canCreate() const;
    // The request as the sheet stands.
    DockerVolumeCreateOptions options() const;

    QLineEdit* nameField() const { return name_; }
    // Shown while the trimmed name is a listed volume's.
    QLabel* existsNote() const { return existsNote_; }
    DockerDriverPicker* driverPicker() const { return driver_; }
    DockerOptionRows* labelRows() const { return labels_; }
    DockerOptionRows* driverOptionRows() const { return driverOptions_; }

private:
    void createVolume();
    void sync();

    AppState& state_;
    std::function<void()> close_;
    QLineEdit* name_;
    QLabel* existsNote_;
    DockerDriverPicker* driver_;
    DockerOptionRows* labels_;
    DockerOptionRows* driverOptions_;
};

} // namespace pallinor
