#include "app/ui/aws/AWSLaunchOptionsView.h"

#include "app/state/AppState.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/StateObservation.h"
#include "app/ui/kit/TextStyles.h"
#include "app/ui/kit/ThemeColors.h"
#include "app/ui/kit/ValuePicker.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace pallinor {

AWSLaunchOptionsView::AWSLaunchOptionsView(AppState& state, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , enabled_(new QCheckBox(QStringLiteral("Enable AWS credentials"), this))
    , proxyNote_(new QLabel(
          QStringLiteral("Enable AWS Credential Proxy in Preferences before granting credentials to a container."),
          this))
    , profileBlock_(new QWidget(this))
    , profile_(new ValuePicker(profileBlock_))
    , region_(new QLineEdit(profileBlock_)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* heading = new QLabel(QStringLiteral("AWS Credentials"), this);
    applyTextStyle(heading, TextStyle::headline);
    layout->addWidget(heading);
    setAccessibilityIdentifier(enabled_, "awsLaunchOptions.toggle.enabled");
    layout->addWidget(enabled_);
    proxyNote_->setWordWrap(true);
    applyTextStyle(proxyNote_, TextStyle::caption);
    QPalette secondary = proxyNote_->palette();
    secondary.setColor(QPalette::WindowText, secondaryTextColor(proxyNote_));
    proxyNote_->setPalette(secondary);
    layout->addWidget(proxyNote_);
    auto* fields = new QFormLayout(profileBlock_);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->addRow(QStringLiteral("Profile"), profile_);
    fields->addRow(QStringLiteral("Region override"), region_);
    profile_->setAccessibleName(QStringLiteral("Profile"));
    region_->setAccessibleName(QStringLiteral("Region override"));
    layout->addWidget(profileBlock_);

    connect(enabled_, &QCheckBox::toggled, this, [this](bool on) {
        choice_.enabled = on;
        sync();
        emit choiceEdited();
    });
    connect(profile_, &ValuePicker::valueChosen, this, [this](const QString& name) {
        choice_.profileName = name.toStdString();
        emit choiceEdited();
    });
    connect(region_, &QLineEdit::textEdited, this, [this](const QString& text) {
        choice_.regionOverride = text.toStdString();
        emit choiceEdited();
    });
    observeState(state_, this, {AppStateField::awsCredentialProxyEnabled, AppStateField::awsProfiles},
                 [this] { sync(); });
    sync();
}

void AWSLaunchOptionsView::setChoice(AWSContainerLaunchOptions choice) {
    choice_ = std::move(choice);
    sync();
}

void AWSLaunchOptionsView::sync() {
    const bool proxyOn = state_.awsCredentialProxyEnabled();
    enabled_->setEnabled(proxyOn);
    if (enabled_->isChecked() != choice_.enabled) {
        const QSignalBlocker quiet(enabled_);
        enabled_->setChecked(choice_.enabled);
    }
    proxyNote_->setVisible(!proxyOn);
    profileBlock_->setVisible(proxyOn && choice_.enabled);
    std::vector<ValuePicker::Entry> profiles;
    for (const AWSProfile& profile : state_.awsProfiles()) {
        const QString name = QString::fromStdString(profile.name);
        profiles.push_back({name, name});
    }
    profile_->setEntries(std::move(profiles));
    profile_->setValue(QString::fromStdString(choice_.profileName));
    const QString region = QString::fromStdString(choice_.regionOverride);
    if (region_->text() != region) {
        region_->setText(region);
    }
}

} // namespace pallinor
