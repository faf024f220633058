// DockerNetworkCreateView: the "Create Docker Network" sheet: every setting of the engine's network-create request
// (name, driver among the engine's network plug-ins, scope, configuration source, six switches, the address
// management settings, labels and driver options) in four groups under a fixed heading. Only the name is checked
// (not blank); addresses and key=value rows go out as typed and the engine judges them (it also refuses a second
// network of a listed name). While "Enable IPv4" is off a note says the engine's API ignores it. Create, offered
// while the name is not blank and the state is not loading, hands the request to AppState and closes the sheet when
// that returns, success or not. Main thread only; the page owns the sheet through its SheetBinding.
//   new DockerNetworkCreateView(state, [page] { if (page) page->closeCreateSheet(); }, window);
#pragma once

#include "app/docker/DockerCreateOptions.h"
#include "app/ui/kit/ResourceCreateSheet.h"

#include <functional>

class QCheckBox;
class QLabel;

namespace pallinor {

class AppState;
class DockerDriverPicker;
class DockerOptionRows;

class DockerNetworkCreateView : public ResourceCreateSheet {
    Q_OBJECT

public:
    static constexpr ResourceCreateSheetSize size{.minimumWidth = 600, .minimumHeight = 450, .idealHeight = 700};

    DockerNetworkCreateView(AppState& state, std::function<void()> close, QWidget* parent);

    bool canCreate() const;
    // The request as the sheet stands.
    DockerNetworkCreateOptions options() const;

    QLineEdit* nameField() const { return name_; }
    DockerDriverPicker* driverPicker() const { return driver_; }
    QLineEdit* scopeField() const { return scope_; }
    QLineEdit* configFromField() const { return configFrom_; }
    QCheckBox* attachableToggle() const { return attachable_; }
    QCheckBox* configOnlyToggle() const { return configOnly_; }
    QCheckBox* ingressToggle() const { return ingress_; }
    QCheckBox* internalToggle() const { return internal_; }
    QCheckBox* ipv4Toggle() const { return ipv4_; }
    QCheckBox* ipv6Toggle() const { return ipv6_; }
    // Shown while IPv4 is off.
    QLabel* ipv4Note() const { return ipv4Note_; }
    QLineEdit* ipamDriverField() const { return ipamDriver_; }
    DockerOptionRows* subnetRows() const { return subnets_; }
    DockerOptionRows* gatewayRows() const { return gateways_; }
    DockerOptionRows* ipRangeRows() const { return ipRanges_; }
    DockerOptionRows* auxiliaryAddressRows() const { return auxiliaryAddresses_; }
    DockerOptionRows* ipamOptionRows() const { return ipamOptions_; }
    DockerOptionRows* labelRows() const { return labels_; }
    DockerOptionRows* driverOptionRows() const { return driverOptions_; }

private:
    void createNetwork();
    void sync();

    AppState& state_;
    std::function<void()> close_;
    QLineEdit* name_;
    DockerDriverPicker* driver_;
    QLineEdit* scope_;
    QLineEdit* configFrom_;
    QCheckBox* attachable_;
    QCheckBox* configOnly_;
    QCheckBox* ingress_;
    QCheckBox* internal_;
    QCheckBox* ipv4_;
    QLabel* ipv4Note_;
    QCheckBox* ipv6_;
    QLineEdit* ipamDriver_;
    DockerOptionRows* subnets_;
    DockerOptionRows* gateways_;
    DockerOptionRows* ipRanges_;
    DockerOptionRows* auxiliaryAddresses_;
    DockerOptionRows* ipamOptions_;
    DockerOptionRows* labels_;
    DockerOptionRows* driverOptions_;
};

// The text unchanged, or nothing when it holds only white space and line breaks.
std::optional<std::string> optionalValue(const std::string& text);

} // namespace pallinor
