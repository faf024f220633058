// ContainerNetworkCreateView: the sheet that creates a network of the container runtime: a name, the host-only
// switch, the plugin (one choice), optional IPv4 and IPv6 subnets and labels. Each edit of the name and subnet
// fields keeps that field's message (none while the sheet is fresh; one stays until its field is edited again);
// Create is offered while the trimmed name is not blank, no message is shown, the name is not listed (checked
// anew at every change of the state) and the state is not loading. Create hands the trimmed values to the create
// task, which closes the sheet through `close` when it ends, whatever the outcome. Main thread only; the page
// owns the sheet through its SheetBinding, the state outlives it.
//   new ContainerNetworkCreateView(state, [page] { if (page) page->closeCreateSheet(); }, window);
#pragma once

#include "app/ui/kit/ResourceCreateSheet.h"

#include <functional>
#include <string>

class QCheckBox;
class QComboBox;

namespace pallinor {

class AppState;

class ContainerNetworkCreateView : public ResourceCreateSheet {
    Q_OBJECT

public:
    ContainerNetworkCreateView(AppState& state, std::function<void()> close, QWidget* parent);

    bool canCreateNetwork() const;

    QLineEdit* nameField() const { return name_.field; }
    QCheckBox* internalCheckBox() const { return internal_; }
    QComboBox* pluginPicker() const { return plugin_; }
    QLineEdit* ipv4Field() const { return ipv4_.field; }
    QLineEdit* ipv6Field() const { return ipv6_.field; }
    ListEditor* labelEditor() const { return labels_; }
    InlineErrorLabel* nameMessage() const { return name_.message; }
    InlineErrorLabel* ipv4Message() const { return ipv4_.message; }
    InlineErrorLabel* ipv6Message() const { return ipv6_.message; }

private:
    void validateName(const QString& text);
    void createNetwork();
    void sync();

    AppState& state_;
    std::function<void()> close_;
    TextFieldGroup name_;
    QCheckBox* internal_;
    QComboBox* plugin_;
    TextFieldGroup ipv4_;
    TextFieldGroup ipv6_;
    ListEditor* labels_;
    std::string nameError_;
    std::string ipv4Error_;
    std::string ipv6Error_;
};

} // namespace pallinor
