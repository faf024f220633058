/*
 * Builds the proxy's settings rows and ties them to the application state in both directions. A
 * user's edit goes into the state first and is then saved through awsOperations; a change of an
 * observed state field comes back through sync, which refreshes all the widgets. The edit handlers
 * listen to signals Qt sends for user actions only, so a refresh does not start another save.
 */
#include "app/ui/settings/AWSCredentialProxySection.h"

#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/kit/StateObservation.h"
#include "app/ui/settings/AccountLabelsBlock.h"
#include "app/ui/settings/ExecutablePicker.h"
#include "app/ui/settings/PreferenceRows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace pallinor {

namespace {

// Indexed by the combo box position, so the order must match the items added in the constructor
// and the index chosen in sync.
constexpr AWSCredentialResolverMode resolverModes[] = {AWSCredentialResolverMode::cli, AWSCredentialResolverMode::sdk};

} // namespace

AWSCredentialProxySection::AWSCredentialProxySection(AppState& state, QWidget* parent)
    : SectionBox(QStringLiteral("AWS Credential Proxy"), parent)
    , state_(state)
    , enabled_(toggle(QStringLiteral("Enabled"), "preferences.awsCredentialProxyEnabled", this))
    , resolverMode_(new QComboBox(this))
    , cliPath_(new PreferenceStatusRow(QStringLiteral("AWS CLI:"), this))
    , version_(new PreferenceValueRow(QStringLiteral("Version:"), this))
    , defaultRegion_(new QLineEdit(this)) {
    resolverMode_->addItems({QStringLiteral("CLI"), QStringLiteral("SDK")});
    auto* detect = symbolButton(QStringLiteral("Auto-detect"), "magnifyingglass", this);
    auto* browse = symbolButton(QStringLiteral("Browse"), "folder", this);
    defaultRegion_->setPlaceholderText(QStringLiteral("Default region"));
    defaultRegion_->setAccessibleName(QStringLiteral("Default region"));

    addRow(enabled_);
    // These rows show only while the proxy is on. The list must be filled before the first sync,
    // which sets their visibility.
    enabledRows_ = {labelledRow(QStringLiteral("Resolver Mode"), resolverMode_, this),
                    cliPath_,
                    version_,
                    leadingRow({detect, browse}),
                    defaultRegion_,
                    new AccountLabelsBlock(state, this)};
    for (QWidget* row : enabledRows_) {
        addRow(row);
    }

    connect(enabled_, &QCheckBox::clicked, this, [this](bool on) {
        // The state must change before the save, as saveSettings is given no values of its own.
        state_.setAWSCredentialProxyEnabled(on);
        saveSettings();
        if (!on) {
            state_.normalizeSelectedMenuForNavigationRestrictions();
        }
    });
    connect(resolverMode_, &QComboBox::activated, this, [this](int index) {
        state_.setAWSResolverMode(resolverModes[index]);
        saveSettings();
    });
    connect(detect, &QPushButton::clicked, this, [this] { state_.awsOperations().autodetectAWSCLI(); });
    connect(browse, &QPushButton::clicked, this, [this] {
        startScreenTask(browseAndSave(state_,
                                      {"Select AWS CLI", "Choose the aws executable.", state_.awsCLIBinaryPath()},
                                      [](AppState& owner, const std::string& path) {
                                          owner.setAWSCLIBinaryPath(path);
                                          owner.awsOperations().saveAWSCredentialProxySettings();
                                      }));
    });
    connect(defaultRegion_, &QLineEdit::textEdited, this, [this](const QString& region) {
        state_.setAWSDefaultRegion(region.toStdString());
        saveSettings();
    });
    connect(defaultRegion_, &QLineEdit::returnPressed, this, &AWSCredentialProxySection::saveSettings);

    observeState(state, this,
                 {AppStateField::awsCredentialProxyEnabled, AppStateField::awsResolverMode,
                  AppStateField::awsCLIBinaryPath, AppStateField::awsCLIVersion, AppStateField::awsDefaultRegion},
                 [this] { sync(); });
    // Fills the widgets once at construction instead of waiting for a first state change.
    sync();
}

void AWSCredentialProxySection::saveSettings() {
    state_.awsOperations().saveAWSCredentialProxySettings();
}

void AWSCredentialProxySection::sync() {
    const bool enabled = state_.awsCredentialProxyEnabled();
    {
        // setChecked would otherwise send toggled to whoever listens; the block ends with the
        // braces.
        const QSignalBlocker blocker(enabled_);
        enabled_->setChecked(enabled);
    }
    for (QWidget* row : enabledRows_) {
        row->setVisible(enabled);
    }
    {
        const QSignalBlocker blocker(resolverMode_);
        // A mode other than sdk shows as the first item, CLI.
        resolverMode_->setCurrentIndex(state_.awsResolverMode() == AWSCredentialResolverMode::sdk ? 1 : 0);
    }
    const std::string& path = state_.awsCLIBinaryPath();
    // An empty path is passed on as no location at all.
    cliPath_->showLocation(path.empty() ? std::nullopt : std::optional<std::string>(path), 2);
    // Must follow the loop above, which has just shown this row along with the others; here it is
    // hidden again while no version is known.
    version_->setVisible(enabled && state_.awsCLIVersion().has_value());
    version_->setValue(QString::fromStdString(state_.awsCLIVersion().value_or("")));
    // Goes through the focus-aware helper because each keystroke changes the region in the state,
    // and that brings sync back here while the user is still typing.
    showUnlessFocused(defaultRegion_, state_.awsDefaultRegion());
}

} // namespace pallinor
