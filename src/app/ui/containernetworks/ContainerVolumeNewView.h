// ContainerVolumeNewView: the sheet that creates a volume of the container runtime: a name, an optional size and
// an optional driver option (each behind its checkbox, labelled "(enabled)" or "(optional)" after it) and labels.
// Each edit of the name and size fields keeps that field's message; unticking a box hides its field but keeps
// the text and the message, and a size message keeps Create disabled either way. Create is offered while the
// trimmed name is not blank, no message is kept, the name is not listed (checked anew at every change of the
// state) and the state is not loading; only ticked, non-blank values are sent. The create task closes the sheet
// through `close` when it ends. Main thread only; the page owns the sheet through its SheetBinding.
//   new ContainerVolumeNewView(state, [page] { if (page) page->closeCreateSheet(); }, window);
#pragma once

#include "app/ui/kit/ResourceCreateSheet.h"

#include <functional>
#include <string>

class QCheckBox;

namespace pallinor {

class AppState;

class ContainerVolumeNewView : public ResourceCreateSheet {
    Q_OBJECT

public:
    ContainerVolumeNewView(AppState& state, std::function<void()> close, QWidget* parent);

    bool canCreateVolume() const;

    QLineEdit* nameField() const { return name_.field; }
    QCheckBox* sizeCheckBox() const { return sizeEnabled_; }
    QLineEdit* sizeField() const { return size_; }
    QCheckBox* driverOptCheckBox() const { return driverOptEnabled_; }
    QLineEdit* driverOptField() const { return driverOpt_; }
    ListEditor* labelEditor() const { return labels_; }
    InlineErrorLabel* nameMessage() const { return name_.message; }
    InlineErrorLabel* sizeMessage() const { return sizeMessage_; }

private:
    // A checkbox group: the box, and under it the field with what follows it, shown while the box is ticked.
    QWidget* addOptionalGroup(const QString& title, QCheckBox*& checkBox);
    void validateName(const QString& text);
    void createVolume();
    void sync();

    AppState& state_;
    std::function<void()> close_;
    TextFieldGroup name_;
    QCheckBox* sizeEnabled_ = nullptr;
    QWidget* sizeFields_ = nullptr;
    QLineEdit* size_ = nullptr;
    InlineErrorLabel* sizeMessage_ = nullptr;
    QCheckBox* driverOptEnabled_ = nullptr;
    QWidget* driverOptFields_ = nullptr;
    QLineEdit* driverOpt_ = nullptr;
    ListEditor* labels_ = nullptr;
    std::string nameError_;
    std::string sizeError_;
};

} // namespace pallinor
