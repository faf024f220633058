// ContainerMachineSettingsView: the collapsible editor of one machine's settings (CPUs, memory, home mount, nested
// virtualization, kernel), embedded in the machine settings popover and the machine create sheet. The caller keeps
// the value and the open flag: it hands them in with setSettings and setExpanded and takes the user's changes from
// settingsEdited and expandedChanged. The CPU and memory messages are recomputed from the current texts at every
// sync and nothing is refused; whether the value may be used is the caller's business. With the restart notice
// (an existing machine) the home mount's default entry stores "rw", otherwise the empty text, so a new machine
// gets the runtime's default. Main thread only.
//   auto* editor = new ContainerMachineSettingsView(true, popover);
//   editor->setSettings(fetched);
//   connect(editor, &ContainerMachineSettingsView::settingsEdited, popover, [=](const auto& s) { edited = s; });
#pragma once

#include "app/model/ContainerMachineSettings.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QLineEdit;
class QToolButton;

namespace pallinor {

class InlineErrorLabel;
class ValuePicker;

class ContainerMachineSettingsView : public QWidget {
    Q_OBJECT

public:
    ContainerMachineSettingsView(bool showsRestartNotice, QWidget* parent);

    // The caller's value, shown anew; a field's text is replaced only when it differs, so typing keeps its cursor.
    void setSettings(const ContainerMachineSettings& settings);
    const ContainerMachineSettings& settings() const { return settings_; }
    void setExpanded(bool expanded);
    bool isExpanded() const;

    QToolButton* disclosureButton() const { return disclosure_; }
    QWidget* content() const { return content_; }
    // The notice's row, the group's first; absent without the notice.
    QWidget* restartNotice() const { return restartNotice_; }
    QLineEdit* cpusField() const { return cpus_; }
    QLineEdit* memoryField() const { return memory_; }
    ValuePicker* homeMountPicker() const { return homeMount_; }
    QCheckBox* virtualizationToggle() const { return virtualization_; }
    QLineEdit* kernelField() const { return kernel_; }
    InlineErrorLabel* cpusMessage() const { return cpusMessage_; }
    InlineErrorLabel* memoryMessage() const { return memoryMessage_; }

signals:
    // Only the user's edits, each with the whole value after it.
    void settingsEdited(const ContainerMachineSettings& settings);
    void expandedChanged(bool expanded);

private:
    void edit(const std::function<void(ContainerMachineSettings&)>& change);
    void sync();

    ContainerMachineSettings settings_;
    QToolButton* disclosure_;
    QWidget* content_;
    QWidget* restartNotice_ = nullptr;
    QLineEdit* cpus_;
    InlineErrorLabel* cpusMessage_;
    QLineEdit* memory_;
    InlineErrorLabel* memoryMessage_;
    ValuePicker* homeMount_;
    QCheckBox* virtualization_;
    QLineEdit* kernel_;
};

} // namespace pallinor
