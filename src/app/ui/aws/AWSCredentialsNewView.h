// AWSCredentialsNewView: the sheet that adds a profile with static keys to ~/.aws/credentials: a name, an access
// key id, a secret access key and an optional session token, the last two in masked fields. The name and the two
// keys are checked as the user edits them. Create hands the trimmed values to the state, which proves the keys
// with `aws sts get-caller-identity` (keys in its environment, never its arguments) before it writes; meanwhile a
// progress row shows and Cancel, Escape, Create and Return do nothing, while the fields stay editable. Success
// closes the sheet; a failure keeps it open with every field and "credentials failed to verify", which an edit of
// a key or the token (not the name) removes; the state has raised the alert that says why. The keys live only in
// the fields. Main thread only; the profiles page owns the sheet through its SheetBinding.
//   new AWSCredentialsNewView(state, window);
#pragma once

#include "app/ui/kit/ResourceCreateSheet.h"

#include <qcoro/qcorotask.h>

#include <string>

class QLabel;

namespace pallinor {

class AppState;

class AWSCredentialsNewView : public ResourceCreateSheet {
    Q_OBJECT

public:
    static constexpr int minimumHeight = 420;

    AWSCredentialsNewView(AppState& state, QWidget* parent);

    bool canCreate() const;
    bool isCreating() const { return isCreating_; }

    QLineEdit* nameField() const { return name_.field; }
    QLineEdit* accessKeyIdField() const { return accessKeyId_.field; }
    QLineEdit* secretAccessKeyField() const { return secretAccessKey_.field; }
    QLineEdit* sessionTokenField() const { return sessionToken_.field; }
    InlineErrorLabel* nameMessage() const { return name_.message; }
    InlineErrorLabel* accessKeyIdMessage() const { return accessKeyId_.message; }
    InlineErrorLabel* secretAccessKeyMessage() const { return secretAccessKey_.message; }
    QWidget* progressRow() const { return progress_; }
    InlineErrorLabel* verificationMessage() const { return verification_; }

public slots:
    // Closes the sheet only while no Create runs.
    void reject() override;

private:
    QCoro::Task<> createCredentials();
    void sync();

    AppState& state_;
    TextFieldGroup name_;
    TextFieldGroup accessKeyId_;
    TextFieldGroup secretAccessKey_;
    TextFieldGroup sessionToken_;
    QWidget* progress_ = nullptr;
    InlineErrorLabel* verification_ = nullptr;
    std::string nameError_;
    std::string accessKeyIdError_;
    std::string secretAccessKeyError_;
    std::string verificationError_;
    bool isCreating_ = false;
};

} // namespace pallinor
