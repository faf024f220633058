/*
 * Builds the form in the constructor, then lets two paths run over it. Edits to the name, the IPv4
 * switch and the state's loading flag lead to sync, which sets the note and the Create button. A
 * click on Create leads to createNetwork, which reads all the widgets at once through options and
 * starts the task with the close function. The widgets are the only store of what the user
 * entered, so nothing has to be kept in step with them.
 */
#include "app/ui/docker/DockerNetworkCreateView.h"

#include "app/base/UnicodeText.h"
#include "app/state/AppState.h"
#include "app/ui/docker/DockerCreateTask.h"
#include "app/ui/docker/DockerDriverPicker.h"
#include "app/ui/docker/DockerOptionRows.h"
#include "app/ui/kit/SectionBox.h"
#include "app/ui/kit/StateObservation.h"

#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>

#include <initializer_list>
#include <utility>

namespace pallinor {

namespace {

std::string textOf(const QLineEdit* field) {
    return field->text().toStdString();
}

} // namespace

// The blank test works on a trimmed copy and the result is the untrimmed text: "  " gives nothing,
// while " web " comes back with both its spaces.
std::optional<std::string> optionalValue(const std::string& text) {
    return trimmingWhitespaceAndNewlines(text).empty() ? std::nullopt : std::optional<std::string>(text);
}

// The sheet's size is a static constant of the class, so the base can take it before this object's
// own members exist. The order of the addRow calls sets the order on screen.
DockerNetworkCreateView::DockerNetworkCreateView(AppState& state, std::function<void()> close, QWidget* parent)
    : ResourceCreateSheet(QStringLiteral("Create Docker Network"), parent, size)
    , state_(state)
    , close_(std::move(close)) {
    setHeading(QStringLiteral("Create Docker Network"));

    auto* details = new SectionBox(QStringLiteral("Network Details"));
    name_ = makeTextField(QStringLiteral("Name (required)"), details);
    // The picker gets a pointer to the AppState member that lists network plug-ins, not a list, so
    // it can ask the state again later.
    driver_ = new DockerDriverPicker(
        state_,
        {.plugins = &AppState::dockerNetworkPlugins,
         .initialDriver = "bridge",
         .noSocketHint =
             "Configure a Docker socket location in Preferences to load network drivers from Docker plugins.",
         .noPluginsHint = "No Docker network plugins loaded yet. The current driver remains available until plugin "
                          "data is refreshed."},
        details);
    scope_ = makeTextField(QStringLiteral("Scope"), details);
    configFrom_ = makeTextField(QStringLiteral("Configuration source network"), details);
    for (QWidget* row : std::initializer_list<QWidget*>{name_, driver_, scope_, configFrom_}) {
        details->addRow(row);
    }

    auto* behavior = new SectionBox(QStringLiteral("Network Behavior"));
    attachable_ = new QCheckBox(QStringLiteral("Attachable"), behavior);
    configOnly_ = new QCheckBox(QStringLiteral("Configuration only"), behavior);
    ingress_ = new QCheckBox(QStringLiteral("Ingress (swarm routing mesh)"), behavior);
    internal_ = new QCheckBox(QStringLiteral("Internal (restrict external access)"), behavior);
    ipv4_ = new QCheckBox(QStringLiteral("Enable IPv4"), behavior);
    // Set before the toggled signal is connected: sync would otherwise run here and use ipv4Note_,
    // which is not made until the next statement.
    ipv4_->setChecked(true);
    ipv4Note_ = makeHelpText(QStringLiteral("Docker Engine API 1.40 ignores this setting."), behavior);
    ipv6_ = new QCheckBox(QStringLiteral("Enable IPv6"), behavior);
    for (QWidget* row :
         std::initializer_list<QWidget*>{attachable_, configOnly_, ingress_, internal_, ipv4_, ipv4Note_, ipv6_}) {
        behavior->addRow(row);
    }

    auto* addressing = new SectionBox(QStringLiteral("IP Address Management"));
    ipamDriver_ = makeTextField(QStringLiteral("IPAM driver"), addressing);
    ipamDriver_->setText(QStringLiteral("default"));
    subnets_ = new DockerOptionRows(QStringLiteral("Subnets"), QStringLiteral("CIDR, e.g. 172.20.0.0/16"), addressing);
    gateways_ = new DockerOptionRows(QStringLiteral("Gateways"), QStringLiteral("IPv4 or IPv6 address"), addressing);
    ipRanges_ = new DockerOptionRows(QStringLiteral("IP ranges"), QStringLiteral("CIDR sub-range"), addressing);
    auxiliaryAddresses_ =
        new DockerOptionRows(QStringLiteral("Auxiliary addresses"), QStringLiteral("name=IP"), addressing);
    ipamOptions_ = new DockerOptionRows(QStringLiteral("IPAM options"), QStringLiteral("key=value"), addressing);
    addressing->addRow(ipamDriver_);
    for (DockerOptionRows* rows : {subnets_, gateways_, ipRanges_, auxiliaryAddresses_, ipamOptions_}) {
        addressing->addRow(rows);
    }

    auto* metadata = new SectionBox(QStringLiteral("Metadata and Driver Options"));
    labels_ = new DockerOptionRows(QStringLiteral("Labels"), QStringLiteral("key=value"), metadata);
    driverOptions_ = new DockerOptionRows(QStringLiteral("Driver options"), QStringLiteral("key=value"), metadata);
    metadata->addRow(labels_);
    metadata->addRow(driverOptions_);

    // addGroup is called once per box, so each box sits in a group of its own.
    for (SectionBox* box : {details, behavior, addressing, metadata}) {
        addGroup(0)->layout()->addWidget(box);
    }

    // Connected only after all the widgets exist, since sync and createNetwork use them. The other
    // fields need no connection: they affect neither the button nor the note and are read when the
    // request is built.
    connect(name_, &QLineEdit::textChanged, this, &DockerNetworkCreateView::sync);
    connect(ipv4_, &QCheckBox::toggled, this, &DockerNetworkCreateView::sync);
    connect(createButton(), &QPushButton::clicked, this, &DockerNetworkCreateView::createNetwork);
    observeState(state_, this, {AppStateField::isLoading}, [this] { sync(); });
    // No signal has fired yet, so this call gives the note and the button their first state: note
    // hidden, Create disabled because the name is empty.
    sync();
}

// Trimming is for the test only: a name of spaces is refused, but " web " passes and options sends
// it with its spaces.
bool DockerNetworkCreateView::canCreate() const {
    return !trimmingWhitespaceAndNewlines(textOf(name_)).empty();
}

// Designated initializers must follow the order in which the struct declares its fields, so this
// order differs from the sheet's. A blank scope or configuration source is left out through
// optionalValue, and blank rows are dropped by sentValues. The IPAM driver has no such step: it
// goes out as the field's text, "default" unless edited.
DockerNetworkCreateOptions DockerNetworkCreateView::options() const {
    return {.name = textOf(name_),
            .attachable = attachable_->isChecked(),
            .auxiliaryAddresses = auxiliaryAddresses_->sentValues(),
            .configFrom = optionalValue(textOf(configFrom_)),
            .configOnly = configOnly_->isChecked(),
            .driver = driver_->driver(),
            .gateways = gateways_->sentValues(),
            .ingress = ingress_->isChecked(),
            .isInternal = internal_->isChecked(),
            .ipRanges = ipRanges_->sentValues(),
            .ipamDriver = textOf(ipamDriver_),
            .ipamOptions = ipamOptions_->sentValues(),
            .ipv4 = ipv4_->isChecked(),
            .ipv6 = ipv6_->isChecked(),
            .labels = labels_->sentValues(),
            .driverOptions = driverOptions_->sentValues(),
            .scope = optionalValue(textOf(scope_)),
            .subnets = subnets_->sentValues()};
}

// Tests the same two conditions that sync gives the button, so a call that arrives during loading
// starts nothing. The request is built from the widgets at this moment; later edits do not reach
// it.
void DockerNetworkCreateView::createNetwork() {
    if (!canCreate() || state_.isLoading()) {
        return;
    }
    startDockerCreateTask(state_.createDockerNetwork(options()), close_);
}

// Works out both widgets from the current values and keeps no memory of earlier ones, so it may
// run at any time and any number of times once the constructor has made the widgets.
void DockerNetworkCreateView::sync() {
    ipv4Note_->setVisible(!ipv4_->isChecked());
    createButton()->setEnabled(canCreate() && !state_.isLoading());
}

} // namespace pallinor
