// AWSLaunchOptionsView: the AWS block of the run forms: whether a launch gets AWS credentials, from which profile
// and with which region override. The checkbox is offered only while the credential proxy is switched on in the
// settings (a note says so otherwise); the profile picker over the state's AWS profiles and the region field
// show while both are on. The block edits the choice the form keeps: the form gives it with setChoice and reads
// it back after each choiceEdited. It reads the state's proxy setting and profiles and changes nothing in the
// state. Main thread only.
//   auto* aws = new AWSLaunchOptionsView(state, form);
//   connect(aws, &AWSLaunchOptionsView::choiceEdited, form, [=] { awsChoice_ = aws->choice(); sync(); });
#pragma once

#include "app/aws/AWSRecords.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace pallinor {

class AppState;
class ValuePicker;

class AWSLaunchOptionsView : public QWidget {
    Q_OBJECT

public:
    AWSLaunchOptionsView(AppState& state, QWidget* parent = nullptr);

    const AWSContainerLaunchOptions& choice() const { return choice_; }
    void setChoice(AWSContainerLaunchOptions choice);

    QCheckBox* enabledToggle() const { return enabled_; }
    ValuePicker* profilePicker() const { return profile_; }
    QLineEdit* regionField() const { return region_; }
    QLabel* proxyNote() const { return proxyNote_; }

signals:
    void choiceEdited();

private:
    void sync();

    AppState& state_;
    AWSContainerLaunchOptions choice_;
    QCheckBox* enabled_;
    QLabel* proxyNote_;
    QWidget* profileBlock_;
    ValuePicker* profile_;
    QLineEdit* region_;
};

} // namespace pallinor
