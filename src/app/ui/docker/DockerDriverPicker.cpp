/*
 * Offers a choice of driver and explains an empty plug-in list. The configuration supplies a
 * pointer to the state getter for one kind of plug-in, which showEvent and sync both call, so it
 * must not be null. The chosen driver is kept in driver_, apart from the list; user choices and
 * state changes both go through sync, which rebuilds the entries around it.
 */
#include "app/ui/docker/DockerDriverPicker.h"

#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/kit/StateObservation.h"
#include "app/ui/kit/TextStyles.h"
#include "app/ui/kit/ThemeColors.h"
#include "app/ui/kit/ValuePicker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace pallinor {

// An empty list with "local" gives just "local", as the search then finds it and adds no second
// copy; "zfs", "nfs" with "local" gives "local", "nfs", "zfs".
std::vector<std::string> availableDockerDrivers(std::vector<std::string> plugins, const std::string& current) {
    if (plugins.empty()) {
        plugins.push_back(current);
    }
    if (std::find(plugins.begin(), plugins.end(), current) == plugins.end()) {
        plugins.push_back(current);
    }
    std::sort(plugins.begin(), plugins.end());
    return plugins;
}

DockerDriverPicker::DockerDriverPicker(AppState& state, Configuration configuration, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , configuration_(std::move(configuration))
    , driver_(configuration_.initialDriver)
    , picker_(new ValuePicker(this))
    , hint_(new QLabel(this)) {
    auto* row = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Driver"), this);
    title->setBuddy(picker_);
    picker_->setAccessibleName(QStringLiteral("Driver"));
    row->addWidget(title);
    row->addWidget(picker_, 1);
    hint_->setTextFormat(Qt::PlainText);
    hint_->setWordWrap(true);
    applyTextStyle(hint_, TextStyle::caption);
    applySecondaryTextColor(hint_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addLayout(row);
    layout->addWidget(hint_);

    connect(picker_, &ValuePicker::valueChosen, this, [this](const QString& value) {
        driver_ = value.toStdString();
        sync();
    });
    observeState(state_, this, {AppStateField::dockerPlugins, AppStateField::dockerSocketLocation}, [this] { sync(); });
    sync();
}

// Uses isHidden, not isVisible, so a hint that is due counts even before the window is on screen.
QLabel* DockerDriverPicker::hint() const {
    return hint_->isHidden() ? nullptr : hint_;
}

void DockerDriverPicker::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (loadTried_) {
        return;
    }
    // Set before the conditions are tested, so a first showing without a socket also uses up the
    // one attempt.
    loadTried_ = true;
    if (state_.dockerSocketLocation() && (state_.*configuration_.plugins)().empty() &&
        !state_.isLoadingDockerPlugins()) {
        startScreenTask(state_.refreshDockerPlugins());
    }
}

void DockerDriverPicker::sync() {
    std::vector<ValuePicker::Entry> entries;
    for (const std::string& driver : availableDockerDrivers((state_.*configuration_.plugins)(), driver_)) {
        entries.push_back({QString::fromStdString(driver), QString::fromStdString(driver)});
    }
    // Entries go in before the value, so the chosen driver is already among them when it is
    // selected.
    picker_->setEntries(std::move(entries));
    picker_->setValue(QString::fromStdString(driver_));
    const std::string* hint = nullptr;
    // A missing socket takes precedence, since no plug-ins can be loaded without one.
    if (!state_.dockerSocketLocation()) {
        hint = &configuration_.noSocketHint;
    } else if ((state_.*configuration_.plugins)().empty()) {
        hint = &configuration_.noPluginsHint;
    }
    hint_->setText(hint ? QString::fromStdString(*hint) : QString());
    hint_->setVisible(hint != nullptr);
}

} // namespace pallinor
