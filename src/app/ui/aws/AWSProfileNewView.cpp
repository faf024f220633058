/*
 * Builds the form's widgets once, then keeps them in step with the shared state and with the
 * sheet's own record of picker choices and messages. An edit handler stores its message or choice
 * and, where Create or a message depends on it, calls sync(), which writes the stored values to
 * the widgets and enables or disables Create. A change of the profiles or of the loading flag
 * calls sync() as well. Create tests the same conditions again before it touches the AWS files.
 */
#include "app/ui/aws/AWSProfileNewView.h"

#include "app/aws/AWSProfileStore.h"
#include "app/base/UnicodeText.h"
#include "app/state/AppState.h"
#include "app/ui/aws/AWSProfileFormRules.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/InlineErrorLabel.h"
#include "app/ui/kit/StateObservation.h"
#include "app/ui/kit/TextStyles.h"
#include "app/ui/kit/ThemeColors.h"
#include "app/ui/kit/ValuePicker.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

namespace pallinor {

AWSProfileNewView::AWSProfileNewView(AppState& state, QWidget* parent)
    : ResourceCreateSheet(QStringLiteral("Add AWS Profile"), parent)
    , state_(state)
    , name_(addTextFieldGroup(QStringLiteral("Profile Name"), "textformat", QStringLiteral("e.g. dev-admin")))
    , roleArn_(addTextFieldGroup(QStringLiteral("Role ARN"), "person.badge.key",
                                 QStringLiteral("arn:aws:iam::123456789012:role/MyRole"))) {
    sourceProfile_ = addPickerGroup(QStringLiteral("Source Profile"), "person.2");
    noProfiles_ = qobject_cast<QLabel*>(
        makeHelpText(QStringLiteral("No existing AWS profiles found. Add one to ~/.aws/config first."),
                     sourceProfile_->parentWidget()));
    // The notice sits in the picker's own group, so it takes the picker's place under the same
    // heading when sync() hides one and shows the other.
    sourceProfile_->parentWidget()->layout()->addWidget(noProfiles_);
    region_ = addPickerGroup(QStringLiteral("Region"), "globe");
    // The empty value stands for no choice. regionName_ starts empty, so sync() selects this entry
    // at first, and createProfile() passes an empty region on if it stays.
    std::vector<ValuePicker::Entry> regions{{QStringLiteral("Choose a region…"), QString()}};
    for (std::string_view region : awsStandardRegions) {
        regions.push_back({toQString(region), toQString(region)});
    }
    region_->setEntries(std::move(regions));
    output_ = addPickerGroup(QStringLiteral("Output"), "doc.text");
    std::vector<ValuePicker::Entry> outputs;
    for (AWSOutputFormat format : allAWSOutputFormats) {
        outputs.push_back({toQString(rawValue(format)), toQString(rawValue(format))});
    }
    output_->setEntries(std::move(outputs));

    QWidget* advancedGroup = addGroup(0);
    advanced_ = new QToolButton(advancedGroup);
    advanced_->setText(QStringLiteral("Advanced"));
    advanced_->setCheckable(true);
    advanced_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    advanced_->setArrowType(Qt::RightArrow);
    advanced_->setAutoRaise(true);
    advancedGroup->layout()->addWidget(advanced_);
    advancedFields_ = new QWidget(advancedGroup);
    auto* advancedLayout = new QVBoxLayout(advancedFields_);
    advancedLayout->setContentsMargins(0, 8, 0, 0);
    advancedLayout->setSpacing(16);
    advancedGroup->layout()->addWidget(advancedFields_);
    mfaSerial_ = addAdvancedField(advancedFields_, QStringLiteral("MFA Serial"),
                                  QStringLiteral("arn:aws:iam::123456789012:mfa/username"));
    externalId_ = addAdvancedField(advancedFields_, QStringLiteral("External ID"),
                                   QStringLiteral("e.g. a shared secret from the role's trust policy"));
    duration_ = addAdvancedField(advancedFields_, QStringLiteral("Duration Seconds"), QStringLiteral("3600"));
    // Placed in the field's own item, the message stands 4 pixels below the field instead of 16,
    // the gap between the advanced fields.
    durationMessage_ = new InlineErrorLabel(duration_->parentWidget());
    duration_->parentWidget()->layout()->addWidget(durationMessage_);
    roleSessionName_ =
        addAdvancedField(advancedFields_, QStringLiteral("Role Session Name"), QStringLiteral("e.g. pallinor-cli"));
    advancedFields_->hide();

    // Edits by the user only, so a fresh sheet shows no message.
    connect(name_.field, &QLineEdit::textEdited, this, [this](const QString& text) {
        nameError_ = validateAWSProfileName(text.toStdString(), state_.awsProfiles(), ProfileNameTrim::blanks);
        sync();
    });
    connect(roleArn_.field, &QLineEdit::textEdited, this, [this](const QString& text) {
        roleArnError_ = validateAWSRoleArn(text.toStdString());
        sync();
    });
    connect(duration_, &QLineEdit::textEdited, this, [this](const QString& text) {
        durationError_ = validateAWSDurationSeconds(text.toStdString());
        sync();
    });
    // Stored apart from the picker because sync() replaces its entries and then sets the value
    // again. canCreate() depends on this choice, hence the sync(); region and output have no part
    // in it, so their handlers just store the value.
    connect(sourceProfile_, &ValuePicker::valueChosen, this, [this](const QString& name) {
        sourceProfileName_ = name;
        sync();
    });
    connect(region_, &ValuePicker::valueChosen, this, [this](const QString& region) { regionName_ = region; });
    connect(output_, &ValuePicker::valueChosen, this, [this](const QString& output) { outputName_ = output; });
    // Folding only hides the fields: their text stays, the duration still counts in canCreate(),
    // and createProfile() still passes them on.
    connect(advanced_, &QToolButton::toggled, this, [this](bool open) {
        advanced_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        advancedFields_->setVisible(open);
    });
    connect(createButton(), &QPushButton::clicked, this, &AWSProfileNewView::createProfile);
    observeState(state_, this, {AppStateField::awsProfiles, AppStateField::isLoading}, [this] { sync(); });
    sync();
}

// The picker is a direct child of the group, which the constructor relies on when it reaches the
// group's layout through parentWidget().
ValuePicker* AWSProfileNewView::addPickerGroup(const QString& heading, std::string_view symbol) {
    QWidget* group = addGroup(4);
    auto* picker = new ValuePicker(group);
    picker->setAccessibleName(heading);
    group->layout()->addWidget(makeHeading(heading, symbol, group));
    group->layout()->addWidget(picker);
    return picker;
}

QLineEdit* AWSProfileNewView::addAdvancedField(QWidget* group, const QString& caption, const QString& placeholder) {
    // Each field gets a wrapper of its own, so parentWidget() leads to a column that belongs to
    // this field alone.
    auto* item = new QWidget(group);
    auto* layout = new QVBoxLayout(item);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(makeHelpText(caption, item));
    QLineEdit* field = makeTextField(placeholder, item);
    field->setAccessibleName(caption);
    layout->addWidget(field);
    group->layout()->addWidget(item);
    return field;
}

// The validators accept an empty text, and a sheet not yet edited has no messages, so the
// emptiness of name, ARN and source is tested here. A name of blanks counts as empty.
bool AWSProfileNewView::canCreate() const {
    return !trimmingBlanks(name_.field->text().toStdString()).empty() && nameError_.empty() && roleArnError_.empty() &&
           !roleArn_.field->text().isEmpty() && !sourceProfileName_.isEmpty() && durationError_.empty();
}

void AWSProfileNewView::createProfile() {
    // The button was enabled or disabled at the last sync(), so the conditions are tested again
    // before writing. Returning here leaves the sheet open.
    if (!canCreate() || state_.isLoading()) {
        return;
    }
    const auto trimmed = [](const QLineEdit* field) {
        // The same trim as in the name check, so the name written is the one that was compared
        // with the existing profiles.
        return trimmingBlanks(field->text().toStdString());
    };
    const std::string name = trimmed(name_.field);
    AWSOperations& operations = state_.awsOperations();
    if (const std::optional<std::string> changed = operations.changedAWSFileMessage()) {
        state_.setActiveError(ErrorPresentation("Error", *changed));
    } else {
        try {
            AWSProfileStore::appendAssumeRoleProfile(name, trimmed(roleArn_.field), sourceProfileName_.toStdString(),
                                                     regionName_.toStdString(), outputName_.toStdString(),
                                                     trimmed(mfaSerial_), trimmed(externalId_), trimmed(duration_),
                                                     trimmed(roleSessionName_), operations.homeDirectory());
            // If the append throws, neither of these lines runs and the former selection stays.
            // The refresh comes before the selection because the profiles page looks the selected
            // name up in the profile list.
            operations.refreshAWSProfiles();
            state_.setSelectedAWSProfileName(name);
        } catch (const std::exception& error) {
            state_.setActiveError(ErrorPresentation("Could Not Add AWS Profile", error.what()));
        }
    }
    accept();
}

void AWSProfileNewView::sync() {
    std::vector<ValuePicker::Entry> sources{{QStringLiteral("Choose a profile…"), QString()}};
    for (const std::string& name : sortedAWSProfileNames(state_.awsProfiles())) {
        sources.push_back({toQString(name), toQString(name)});
    }
    // The placeholder is always there, so two or more entries mean at least one profile. Must be
    // read before the entries are moved away.
    const bool hasProfiles = sources.size() > 1;
    sourceProfile_->setEntries(std::move(sources));
    sourceProfile_->setValue(sourceProfileName_);
    region_->setValue(regionName_);
    output_->setValue(outputName_);
    sourceProfile_->setVisible(hasProfiles);
    noProfiles_->setVisible(!hasProfiles);
    name_.message->setMessage(nameError_);
    roleArn_.message->setMessage(roleArnError_);
    durationMessage_->setMessage(durationError_);
    createButton()->setEnabled(canCreate() && !state_.isLoading());
}

} // namespace pallinor
