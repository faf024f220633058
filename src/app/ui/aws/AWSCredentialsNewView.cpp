/*
 * Builds the sheet's text fields, checks entries as they are typed and runs one Create at a time.
 * The edit handlers and createCredentials change the error strings and isCreating_, then call
 * sync(), which carries them into the widgets. canCreate() reads the same members together with
 * the field texts, once to enable the button and again when it is clicked.
 */
#include "app/ui/aws/AWSCredentialsNewView.h"

#include "app/base/UnicodeText.h"
#include "app/state/AppState.h"
#include "app/ui/aws/AWSProfileFormRules.h"
#include "app/ui/kit/BusyIndicator.h"
#include "app/ui/kit/InlineErrorLabel.h"
#include "app/ui/kit/ScreenTasks.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace pallinor {

namespace {

// Serves both canCreate() and the values that are submitted, so a field of nothing but spaces
// counts as empty.
std::string trimmedText(const QLineEdit* field) {
    return trimmingWhitespaceAndNewlines(field->text().toStdString());
}

} // namespace

AWSCredentialsNewView::AWSCredentialsNewView(AppState& state, QWidget* parent)
    : ResourceCreateSheet(QStringLiteral("Add AWS Credentials"), parent, {.minimumHeight = minimumHeight})
    , state_(state)
    , name_(addTextFieldGroup(QStringLiteral("Profile Name"), "textformat", QStringLiteral("e.g. dev-static")))
    , accessKeyId_(addTextFieldGroup(QStringLiteral("aws_access_key_id"), "key", QStringLiteral("AKIA...")))
    , secretAccessKey_(
          addTextFieldGroup(QStringLiteral("aws_secret_access_key"), "lock", QStringLiteral("Secret access key")))
    , sessionToken_(
          addTextFieldGroup(QStringLiteral("aws_session_token"), "ticket", QStringLiteral("Optional session token"))) {
    secretAccessKey_.field->setEchoMode(QLineEdit::Password);
    sessionToken_.field->setEchoMode(QLineEdit::Password);

    progress_ = addGroup(0);
    // Requires the group from addGroup to be laid out by a QVBoxLayout, because static_cast does
    // not check it.
    auto* progressLayout = static_cast<QVBoxLayout*>(progress_->layout());
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* spinner = new BusyIndicator(progress_);
    spinner->setFixedSize(48, 10);
    row->addWidget(spinner);
    row->addWidget(makeHelpText(QStringLiteral("Validating with aws sts get-caller-identity..."), progress_));
    row->addStretch(1);
    progressLayout->addLayout(row);
    verification_ = new InlineErrorLabel(this);
    addGroup(0)->layout()->addWidget(verification_);

    // Edits by the user only, so a fresh sheet shows no message; a name edit keeps the verification line.
    connect(name_.field, &QLineEdit::textEdited, this, [this](const QString& text) {
        // The state's profiles are read again at each edit, so the name is compared with the list
        // as it is at that moment.
        nameError_ =
            validateAWSProfileName(text.toStdString(), state_.awsProfiles(), ProfileNameTrim::whitespaceAndNewlines);
        sync();
    });
    connect(accessKeyId_.field, &QLineEdit::textEdited, this, [this](const QString& text) {
        accessKeyIdError_ = validateRequiredAWSKey(text.toStdString(), "aws_access_key_id");
        // The last verdict was about the previous keys, so it no longer applies once one of them
        // changes.
        verificationError_.clear();
        sync();
    });
    connect(secretAccessKey_.field, &QLineEdit::textEdited, this, [this](const QString& text) {
        secretAccessKeyError_ = validateRequiredAWSKey(text.toStdString(), "aws_secret_access_key");
        verificationError_.clear();
        sync();
    });
    connect(sessionToken_.field, &QLineEdit::textEdited, this, [this] {
        verificationError_.clear();
        sync();
    });
    connect(createButton(), &QPushButton::clicked, this, [this] {
        // Tested at the click itself, which also keeps a second Create from starting while
        // isCreating_ is set.
        if (canCreate()) {
            startScreenTask(createCredentials());
        }
    });
    // Gives the new form its first state: no messages, the progress row hidden and Create disabled
    // while the required fields are empty.
    sync();
}

// The error strings are empty before the first edit as well as after a passed check, so the
// trimmed texts have to be tested too. The session token is optional and takes no part.
bool AWSCredentialsNewView::canCreate() const {
    return !trimmedText(name_.field).empty() && !trimmedText(accessKeyId_.field).empty() &&
           !trimmedText(secretAccessKey_.field).empty() && nameError_.empty() && accessKeyIdError_.empty() &&
           secretAccessKeyError_.empty() && !isCreating_;
}

void AWSCredentialsNewView::reject() {
    if (!isCreating_) {
        ResourceCreateSheet::reject();
    }
}

QCoro::Task<> AWSCredentialsNewView::createCredentials() {
    // Taken at the press; later edits do not change this Create.
    std::string name = trimmedText(name_.field);
    std::string accessKeyId = trimmedText(accessKeyId_.field);
    std::string secretAccessKey = trimmedText(secretAccessKey_.field);
    std::string sessionToken = trimmedText(sessionToken_.field);
    // The sheet can be destroyed while the call is awaited. This pointer then becomes null, and
    // the resumed coroutine returns without touching a member.
    QPointer<AWSCredentialsNewView> self(this);
    isCreating_ = true;
    verificationError_.clear();
    // Has to come after isCreating_ is set and before the await, so the progress row shows and the
    // buttons are disabled while the call runs.
    sync();
    auto adding = state_.addAWSStaticCredentialsProfile(std::move(name), std::move(accessKeyId),
                                                        std::move(secretAccessKey), std::move(sessionToken));
    const bool added = co_await adding;
    if (!self) {
        co_return;
    }
    // Cleared for both outcomes, and before sync(), which would otherwise leave the progress row
    // visible and the buttons disabled after a failure.
    isCreating_ = false;
    if (added) {
        accept();
        co_return;
    }
    verificationError_ = "credentials failed to verify";
    sync();
}

// Redraws everything from the members on each call, so a handler only has to change its own string
// first. A member changed without a call to sync() stays invisible.
void AWSCredentialsNewView::sync() {
    name_.message->setMessage(nameError_);
    accessKeyId_.message->setMessage(accessKeyIdError_);
    secretAccessKey_.message->setMessage(secretAccessKeyError_);
    progress_->setVisible(isCreating_);
    verification_->setMessage(verificationError_);
    cancelButton()->setEnabled(!isCreating_);
    createButton()->setEnabled(canCreate());
}

} // namespace pallinor
