// ContainerMachineCreateView: the sheet that creates a machine of the container runtime from an image, with an
// optional name, the management, registry, progress and image-fetch options, the default and no-boot switches and
// the machine settings editor (closed at first, no restart notice). The image, name and downloads fields keep the
// message of the user's last edit of each (none while the sheet is fresh); Create is offered while the trimmed
// image is not blank, no message stands, the settings' CPUs and memory pass (checked also while their group is
// closed) and the state is not loading. Create hands the trimmed values, blanks and the pickers' default entries
// left out, to the create task on the backend of the current mode, which records the runtime as the creator of
// the new machine and closes the sheet through `close` when it ends, whatever the outcome. Main thread only; the
// page owns the sheet through its SheetBinding, the state outlives it.
//   new ContainerMachineCreateView(state, [page] { if (page) page->closeCreateSheet(); }, window);
#pragma once

#include "app/model/ContainerMachineSettings.h"
#include "app/ui/kit/ResourceCreateSheet.h"

#include <functional>
#include <string>

class QCheckBox;

namespace pallinor {

class AppState;
class ContainerMachineSettingsView;
class ValuePicker;

class ContainerMachineCreateView : public ResourceCreateSheet {
    Q_OBJECT

public:
    static constexpr int minimumWidth = 540;
    static constexpr int minimumHeight = 720;

    ContainerMachineCreateView(AppState& state, std::function<void()> close, QWidget* parent);

    bool canCreateMachine() const;

    QLineEdit* imageField() const { return image_.field; }
    QLineEdit* nameField() const { return name_.field; }
    QLineEdit* archField() const { return arch_; }
    QLineEdit* osField() const { return os_; }
    QLineEdit* platformField() const { return platform_; }
    ValuePicker* schemePicker() const { return scheme_; }
    ValuePicker* progressPicker() const { return progress_; }
    QLineEdit* maxConcurrentDownloadsField() const { return downloads_.field; }
    QCheckBox* setDefaultToggle() const { return setDefault_; }
    QCheckBox* noBootToggle() const { return noBoot_; }
    ContainerMachineSettingsView* settingsEditor() const { return settingsEditor_; }
    InlineErrorLabel* imageMessage() const { return image_.message; }
    InlineErrorLabel* nameMessage() const { return name_.message; }
    QWidget* nameNote() const { return nameNote_; }
    InlineErrorLabel* maxConcurrentDownloadsMessage() const { return downloads_.message; }

private:
    void validateName(const QString& text);
    void createMachine();
    void sync();

    AppState& state_;
    std::function<void()> close_;
    TextFieldGroup image_;
    TextFieldGroup name_;
    QWidget* nameNote_;
    QLineEdit* arch_;
    QLineEdit* os_;
    QLineEdit* platform_;
    ValuePicker* scheme_;
    ValuePicker* progress_;
    TextFieldGroup downloads_;
    QCheckBox* setDefault_;
    QCheckBox* noBoot_;
    ContainerMachineSettingsView* settingsEditor_;
    ContainerMachineSettings settings_;
    std::string imageError_;
    std::string nameError_;
    std::string downloadsError_;
};

} // namespace pallinor
