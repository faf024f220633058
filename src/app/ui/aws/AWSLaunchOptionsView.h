// AWSLaunchOptionsView: the "AWS Credentials" section of the run forms: whether a launch gets AWS credentials,
// from which profile and with which region override, and a check beforehand (Resolve Identity) of the region,
// account, label and ARN the launch would use, with a warning for a high-risk account. The checkbox is offered
// only while the credential proxy is on (a note says so otherwise); the picker, region field, button and grid
// show while both are on.
// The section edits the form's choice in place and emits choiceEdited after each change it makes, the user's
// and its own: each time it comes into view it rereads the AWS profiles and fills an empty profile name from
// the profiles page's selection, else the first profile. A change of the profile or the region hides the
// resolved identity, and a resolve that ends after such a change is dropped; a failure still raises "AWS
// Identity Failed". The resolve has no time-out of its own. Main thread only; the form outlives its choice's use
// here (the form owns both).
//   auto* aws = new AWSLaunchOptionsView(state, awsChoice_, form);
//   connect(aws, &AWSLaunchOptionsView::choiceEdited, form, &Form::sync);
#pragma once

#include "app/aws/AWSRecords.h"

#include <QWidget>

#include <cstdint>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace pallinor {

class AppState;
class LabeledValueGrid;
class ValuePicker;

class AWSLaunchOptionsView : public QWidget {
    Q_OBJECT

public:
    AWSLaunchOptionsView(AppState& state, AWSContainerLaunchOptions& choice, QWidget* parent = nullptr);

    const std::optional<AWSResolvedLaunchContext>& resolvedContext() const { return resolvedContext_; }
    bool isResolving() const { return isResolving_; }

    QCheckBox* enabledToggle() const { return enabled_; }
    ValuePicker* profilePicker() const { return profile_; }
    QLineEdit* regionField() const { return region_; }
    QPushButton* resolveButton() const { return resolve_; }
    LabeledValueGrid* identityGrid() const { return identity_; }
    QLabel* highRiskWarning() const { return highRisk_; }
    QLabel* proxyNote() const { return proxyNote_; }

signals:
    void choiceEdited();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void resolve();
    // A new profile or region: the shown identity no longer belongs to it.
    void choiceChanged();
    void sync();

    AppState& state_;
    AWSContainerLaunchOptions& choice_;
    std::optional<AWSResolvedLaunchContext> resolvedContext_;
    bool isResolving_ = false;
    // Counts the profile and region changes, so a resolve knows whether its result still fits the choice.
    std::uint64_t choiceGeneration_ = 0;
    QCheckBox* enabled_;
    QLabel* proxyNote_;
    QWidget* profileBlock_;
    ValuePicker* profile_;
    QLineEdit* region_;
    QPushButton* resolve_;
    LabeledValueGrid* identity_;
    QLabel* highRisk_;
};

} // namespace pallinor
