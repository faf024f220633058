/*
 * Builds the login form and runs one login at a time. The constructor lays out the fields,
 * progress row and error label and connects the signals; a press of Login starts submit(), a
 * coroutine that copies the fields, awaits AppState and then records the outcome in the members.
 * sync() turns those members (isSubmitting_, errorMessage_, the countdown) into what the widgets
 * show, so a change to them is visible only once it has run.
 */
#include "app/ui/images/RegistryLoginView.h"

#include "app/base/UnicodeText.h"
#include "app/state/AppState.h"
#include "app/state/FailureDescription.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/BusyIndicator.h"
#include "app/ui/kit/InlineErrorLabel.h"
#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/TextStyles.h"
#include "app/ui/kit/ThemeColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>
#include <optional>
#include <utility>

namespace pallinor {

namespace {

// Docker Hub's own registry domain, the server `docker login` signs in to when it is given none.
constexpr const char* dockerServerPlaceholder = "index.docker.io or leave blank for Docker Hub";
constexpr const char* containerServerPlaceholder = "registry.example.com";
constexpr int titleInset = 16;

std::string trimmedText(const QLineEdit* field) {
    return trimmingWhitespaceAndNewlines(field->text().toStdString());
}

std::optional<std::string> nonEmpty(std::string text) {
    return text.empty() ? std::nullopt : std::optional<std::string>(std::move(text));
}

} // namespace

RegistryLoginView::RegistryLoginView(AppState& state, RegistryLoginRuntime runtime, const std::string& initialServer,
                                     QWidget* parent)
    : ResourceCreateSheet(toQString(registryLoginTitle(runtime)), parent, size)
    , state_(state)
    , runtime_(runtime)
    , title_(new QLabel(toQString(registryLoginTitle(runtime)), this))
    , countdown_(state.scheduler(), [this] { sync(); }) {
    setAccessibilityIdentifier(this, "registries.login." + std::string(rawText(runtime)));
    title_->setTextFormat(Qt::PlainText);
    applyTextStyle(title_, TextStyle::headline);
    title_->setContentsMargins(titleInset, titleInset, titleInset, 0);
    // The base sheet's layout is cast to a vertical box without a check, so it has to be one.
    // Index 0 puts the title above everything the base has placed there.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, title_);

    const bool docker = runtime == RegistryLoginRuntime::docker;
    server_ = addTextFieldGroup(
                  docker ? QStringLiteral("Registry Server") : QStringLiteral("Registry Server (required)"),
                  "server.rack", QString::fromUtf8(docker ? dockerServerPlaceholder : containerServerPlaceholder))
                  .field;
    server_->setText(toQString(initialServer));
    if (!docker) {
        scheme_ = addTextFieldGroup(QStringLiteral("Scheme"), "network", QStringLiteral("Optional, e.g. https")).field;
    }
    username_ = addTextFieldGroup(QStringLiteral("Username"), "person", QStringLiteral("Username")).field;
    password_ = addTextFieldGroup(QStringLiteral("Password"), "lock", QStringLiteral("Password")).field;
    password_->setEchoMode(QLineEdit::Password);
    progress_ = makeProgressRow();
    error_ = new InlineErrorLabel(this);
    addGroup(0)->layout()->addWidget(error_);

    // Disabled while a login runs, so Escape cannot close the sheet then.
    setCancelButton(cancelButton());
    loginButton()->setText(QStringLiteral("Login"));
    setSymbol(loginButton(), "person.badge.key");

    // Edits by the user only: the sheet's own emptying of the password keeps the error of the attempt shown.
    for (QLineEdit* field : {server_, scheme_, username_, password_}) {
        // scheme_ keeps its null default for Docker, so it has to be skipped here.
        if (field) {
            connect(field, &QLineEdit::textEdited, this, [this] {
                errorMessage_.clear();
                sync();
            });
        }
    }
    connect(loginButton(), &QPushButton::clicked, this, [this] {
        // Asked again at the press, because the button's enabled state is only as fresh as the
        // last sync().
        if (canSubmit()) {
            startScreenTask(submit());
        }
    });
    connect(this, &QDialog::finished, this, [this] { countdown_.stop(true); });
    // Comes last: sync() uses the progress row, the countdown text, the error label and the
    // buttons, which must all exist by then.
    sync();
}

// Also sets countdownText_, which sync() writes to. The enclosing group is returned so that the
// spinner and both texts are shown and hidden together.
QWidget* RegistryLoginView::makeProgressRow() {
    QWidget* group = addGroup(0);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* spinner = new BusyIndicator(group);
    spinner->setFixedSize(48, 10);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* signingIn = new QLabel(QStringLiteral("Signing in..."), group);
    applyTextStyle(signingIn, TextStyle::caption);
    applySecondaryTextColor(signingIn);
    countdownText_ = new QLabel(group);
    applyTextStyle(countdownText_, TextStyle::caption2, {.monospaced = true});
    applySecondaryTextColor(countdownText_);
    texts->addWidget(signingIn);
    texts->addWidget(countdownText_);
    row->addWidget(spinner, 0, Qt::AlignVCenter);
    row->addLayout(texts);
    row->addStretch(1);
    static_cast<QVBoxLayout*>(group->layout())->addLayout(row);
    return group;
}

// Server and username are judged after trimming, so "  " counts as blank, while a password of
// spaces is accepted. For the container runtime, server "registry.example.com" with username "ann"
// and an empty password gives false.
bool RegistryLoginView::canSubmit() const {
    return (runtime_ == RegistryLoginRuntime::docker || !trimmedText(server_).empty()) &&
           !trimmedText(username_).empty() && !password_->text().isEmpty() && !isSubmitting_;
}

// Does not check the fields itself, so canSubmit() must have been true. The sheet can be destroyed
// during the await; the inputs are therefore held in locals, and after the await no member may be
// touched until self has been tested.
QCoro::Task<> RegistryLoginView::submit() {
    // Taken at the press; later edits do not change this login. The password is sent as typed.
    std::string server = trimmedText(server_);
    std::string username = trimmedText(username_);
    // A missing scheme field and one holding only spaces both end as nullopt.
    std::optional<std::string> scheme = scheme_ ? nonEmpty(trimmedText(scheme_)) : std::nullopt;
    std::string password = password_->text().toStdString();
    AppState& state = state_;
    QPointer<RegistryLoginView> self(this);
    isSubmitting_ = true;
    errorMessage_.clear();
    countdown_.start();

    // The exception is stored instead of being handled in the catch block, so that the test of
    // self comes first for both outcomes.
    std::exception_ptr failure;
    try {
        if (runtime_ == RegistryLoginRuntime::docker) {
            // The task is a named local, so it lives in this coroutine's frame for the whole
            // await.
            auto login =
                state.loginToDockerRegistry(nonEmpty(std::move(server)), std::move(username), std::move(password));
            co_await login;
        } else {
            auto login = state.loginToContainerRegistry(std::move(server), std::move(username), std::move(password),
                                                        std::move(scheme));
            co_await login;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // The sheet is gone: a failure is dropped here, as there is nowhere left to show it.
    if (!self) {
        co_return;
    }
    if (failure) {
        errorMessage_ = describeFailure(failure);
    } else {
        accept();
    }
    // Success and failure both pass through here. isSubmitting_ must be reset before sync() reads
    // it. After a failure Cancel is enabled again, but the emptied password keeps canSubmit()
    // false, so Login stays disabled until a password is typed.
    countdown_.stop(true);
    isSubmitting_ = false;
    password_->clear();
    sync();
}

void RegistryLoginView::sync() {
    progress_->setVisible(isSubmitting_);
    countdownText_->setText(QStringLiteral("Timeout in %1s").arg(countdown_.secondsRemaining()));
    error_->setMessage(errorMessage_);
    cancelButton()->setEnabled(!isSubmitting_);
    loginButton()->setEnabled(canSubmit());
}

} // namespace pallinor
