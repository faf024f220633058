// AWSProfileNewView: the sheet that appends an assume-role profile to ~/.aws/config: a name, a role ARN and a
// source profile (required), a region and an output format, and, under "Advanced", an MFA serial, an external
// id, a session duration and a role session name. The name, ARN and duration are checked as the user edits them
// (never when the sheet opens, nor when the profiles change); Create is offered while the form is complete, no
// message shows and the state is not loading. Create runs at once on the main thread: when either AWS file
// changed since the last refresh it writes nothing and alerts "Error"; otherwise it appends through the profile
// store, refreshes and selects the new profile, or alerts "Could Not Add AWS Profile". The sheet closes after
// every outcome. Main thread only; the profiles page owns the sheet through its SheetBinding.
//   new AWSProfileNewView(state, window);
#pragma once

#include "app/ui/kit/ResourceCreateSheet.h"

#include <string>

class QLabel;
class QToolButton;

namespace pallinor {

class AppState;
class ValuePicker;

class AWSProfileNewView : public ResourceCreateSheet {
    Q_OBJECT

public:
    AWSProfileNewView(AppState& state, QWidget* parent);

    bool canCreate() const;

    QLineEdit* nameField() const { return name_.field; }
    QLineEdit* roleArnField() const { return roleArn_.field; }
    ValuePicker* sourceProfilePicker() const { return sourceProfile_; }
    QLabel* noProfilesNotice() const { return noProfiles_; }
    ValuePicker* regionPicker() const { return region_; }
    ValuePicker* outputPicker() const { return output_; }
    QToolButton* advancedToggle() const { return advanced_; }
    QLineEdit* mfaSerialField() const { return mfaSerial_; }
    QLineEdit* externalIdField() const { return externalId_; }
    QLineEdit* durationField() const { return duration_; }
    QLineEdit* roleSessionNameField() const { return roleSessionName_; }
    InlineErrorLabel* nameMessage() const { return name_.message; }
    InlineErrorLabel* roleArnMessage() const { return roleArn_.message; }
    InlineErrorLabel* durationMessage() const { return durationMessage_; }

private:
    ValuePicker* addPickerGroup(const QString& heading, std::string_view symbol);
    // An advanced field: its caption, then the field.
    QLineEdit* addAdvancedField(QWidget* group, const QString& caption, const QString& placeholder);
    void createProfile();
    void sync();

    AppState& state_;
    TextFieldGroup name_;
    TextFieldGroup roleArn_;
    ValuePicker* sourceProfile_ = nullptr;
    QLabel* noProfiles_ = nullptr;
    ValuePicker* region_ = nullptr;
    ValuePicker* output_ = nullptr;
    QToolButton* advanced_ = nullptr;
    QWidget* advancedFields_ = nullptr;
    QLineEdit* mfaSerial_ = nullptr;
    QLineEdit* externalId_ = nullptr;
    QLineEdit* duration_ = nullptr;
    InlineErrorLabel* durationMessage_ = nullptr;
    QLineEdit* roleSessionName_ = nullptr;
    // The pickers' choices; a picker shows none for a value it no longer offers.
    QString sourceProfileName_;
    QString regionName_;
    QString outputName_ = QStringLiteral("json");
    std::string nameError_;
    std::string roleArnError_;
    std::string durationError_;
};

} // namespace pallinor
