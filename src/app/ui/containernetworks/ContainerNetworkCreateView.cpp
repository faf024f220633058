/*
 * Builds the form for a new container network, checks it as the user types and hands the result to
 * a create task. Each edit stores an error string, empty when the field is fine, and then calls
 * sync(), which shows the messages and decides whether Create is enabled. A change of the network
 * list or of the loading flag runs sync() too. A click on Create tests the same conditions again,
 * copies the fields into local values and starts the task.
 */
#include "app/ui/containernetworks/ContainerNetworkCreateView.h"

#include "app/base/UnicodeText.h"
#include "app/model/ResourceFormValidation.h"
#include "app/state/AppState.h"
#include "app/ui/containernetworks/LabelsDictionary.h"
#include "app/ui/kit/ContainerCreateTask.h"
#include "app/ui/kit/InlineErrorLabel.h"
#include "app/ui/kit/ListEditor.h"
#include "app/ui/kit/StateObservation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <optional>
#include <utility>

namespace pallinor {

namespace {

const QString& defaultContainerNetworkPlugin() {
    static const QString plugin = QStringLiteral("container-network-vmnet");
    return plugin;
}

std::vector<std::string> networkNames(const AppState& state) {
    std::vector<std::string> names;
    for (const NetworkRow& row : state.networks()) {
        names.push_back(row.name);
    }
    return names;
}

// Turns "" into an absent value, so a subnet field left empty or holding only blanks reaches the
// backend as nullopt and not as an empty string.
std::optional<std::string> presentIfNotEmpty(std::string text) {
    return text.empty() ? std::nullopt : std::optional<std::string>(std::move(text));
}

} // namespace

ContainerNetworkCreateView::ContainerNetworkCreateView(AppState& state, std::function<void()> close, QWidget* parent)
    : ResourceCreateSheet(QStringLiteral("Create Network"), parent)
    , state_(state)
    , close_(std::move(close))
    , name_(addTextFieldGroup(QStringLiteral("Name"), "textformat", QStringLiteral("Network name")))
    , internal_(new QCheckBox(QStringLiteral("Host Only (Internal)")))
    , plugin_(new QComboBox) {
    QWidget* hostOnly = addGroup(8);
    // The checkbox, like the plugin picker below, is made without a parent; adding it to the
    // group's layout makes the group its owner.
    hostOnly->layout()->addWidget(internal_);
    QWidget* plugin = addGroup(4);
    plugin->layout()->addWidget(makeHeading(QStringLiteral("Plugin"), "powerplug", plugin));
    plugin->layout()->addWidget(plugin_);
    // The name is stored both as the shown text and as the item's data; createNetwork() reads the
    // data, so an item added without it would send an empty plugin name.
    plugin_->addItem(defaultContainerNetworkPlugin(), defaultContainerNetworkPlugin());
    plugin_->setAccessibleName(QStringLiteral("Plugin"));
    ipv4_ = addTextFieldGroup(QStringLiteral("IPv4 Subnet"), "network", QStringLiteral("e.g., 192.168.1.0/24"));
    ipv4_.group->layout()->addWidget(makeHelpText(QStringLiteral("Optional"), ipv4_.group));
    ipv6_ = addTextFieldGroup(QStringLiteral("IPv6 Subnet"), "network", QStringLiteral("e.g., fd00::/64"));
    ipv6_.group->layout()->addWidget(makeHelpText(QStringLiteral("Optional"), ipv6_.group));
    labels_ = addLabelsGroup();

    // Edits by the user only: a fresh sheet shows no message.
    connect(name_.field, &QLineEdit::textEdited, this, &ContainerNetworkCreateView::validateName);
    connect(ipv4_.field, &QLineEdit::textEdited, this, [this](const QString& text) {
        // The validator returns a message or nothing, and nothing is kept as "", which
        // canCreateNetwork() reads as valid.
        ipv4Error_ = NetworkCreateValidation::validateIPv4Subnet(text.toStdString()).value_or("");
        sync();
    });
    connect(ipv6_.field, &QLineEdit::textEdited, this, [this](const QString& text) {
        ipv6Error_ = NetworkCreateValidation::validateIPv6Subnet(text.toStdString()).value_or("");
        sync();
    });
    connect(createButton(), &QPushButton::clicked, this, &ContainerNetworkCreateView::createNetwork);
    // The list is watched because a network that appears while the sheet is open can take the
    // typed name, and the loading flag because it disables Create.
    observeState(state_, this, {AppStateField::networks, AppStateField::isLoading}, [this] { sync(); });
    // Sets the first state: the name is still empty, so Create starts disabled.
    sync();
}

// Looks the trimmed name up in the current list and does not rely on nameError_ alone, since that
// is only renewed when the name is edited. With "web" listed, " web " trims to "web" and is
// refused; the comparison is exact, so "Web" passes this lookup.
bool ContainerNetworkCreateView::canCreateNetwork() const {
    const std::string name = trimmingBlanks(name_.field->text().toStdString());
    const std::vector<std::string> names = networkNames(state_);
    return !name.empty() && nameError_.empty() && ipv4Error_.empty() && ipv6Error_.empty() &&
           std::find(names.begin(), names.end(), name) == names.end();
}

void ContainerNetworkCreateView::validateName(const QString& text) {
    nameError_ = NetworkCreateValidation::validateName(text.toStdString(), networkNames(state_)).value_or("");
    sync();
}

void ContainerNetworkCreateView::createNetwork() {
    if (!canCreateNetwork() || state_.isLoading()) {
        return;
    }
    // Trimmed just as in canCreateNetwork(), so the name that was checked is the name that is
    // sent.
    const std::string name = trimmingBlanks(name_.field->text().toStdString());
    const std::optional<std::string> ipv4 = presentIfNotEmpty(trimmingBlanks(ipv4_.field->text().toStdString()));
    const std::optional<std::string> ipv6 = presentIfNotEmpty(trimmingBlanks(ipv6_.field->text().toStdString()));
    const ContainerBackend::Labels labels = labelsDictionary(labels_->values());
    const bool isInternal = internal_->isChecked();
    // Sent as chosen, untrimmed.
    const std::string plugin = plugin_->currentData().toString().toStdString();
    // The backend call captures copies of the locals and nothing of the sheet, so it does not
    // depend on the widgets still existing. ipv4 and ipv6 have the same type, so swapping them
    // would compile without a warning.
    runContainerCreateTask(
        state_, [=](ContainerBackend& backend) { backend.createNetwork(name, labels, isInternal, ipv4, ipv6, plugin); },
        "Network Creation Failed",
        [name](AppState& state) { state.recordCreatedNetwork(name, ObjectCreatorCommand::container); }, close_);
}

void ContainerNetworkCreateView::sync() {
    name_.message->setMessage(nameError_);
    ipv4_.message->setMessage(ipv4Error_);
    ipv6_.message->setMessage(ipv6Error_);
    createButton()->setEnabled(canCreateNetwork() && !state_.isLoading());
}

} // namespace pallinor
