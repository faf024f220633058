// RegistryLoginView: the sheet that signs in to a registry with one runtime: `container registry login` or
// `docker login`, through AppState, which runs the command with the password on its standard input and a 5-second
// limit and reloads the Registries page after a success. It asks for the server (Docker's may stay blank for
// Docker Hub), the container runtime's optional scheme, the user name and the masked password. While a login runs,
// "Signing in..." shows a countdown on the state's scheduler (display only), Login, Cancel and Escape do nothing,
// and the fields stay editable without changing the running login. Success closes the sheet; a failure shows the
// error in red until a field is edited. The password lives only in its field, which every attempt empties. Main
// thread only; the Registries page owns the sheet through its SheetBinding.
//   new RegistryLoginView(state, RegistryLoginRuntime::container, "ghcr.io", page);
#pragma once

#include "app/ui/images/RegistryLoginCountdown.h"
#include "app/ui/images/RegistryLoginRuntime.h"
#include "app/ui/kit/ResourceCreateSheet.h"

#include <qcoro/qcorotask.h>

#include <string>

class QLabel;
class QLineEdit;

namespace pallinor {

class AppState;
class InlineErrorLabel;

class RegistryLoginView : public ResourceCreateSheet {
    Q_OBJECT

public:
    // Opens tall enough for the container runtime's four fields, the progress row and an error line.
    static constexpr Size size{.minimumWidth = 500, .minimumHeight = 360, .idealHeight = 500};

    RegistryLoginView(AppState& state, RegistryLoginRuntime runtime, const std::string& initialServer, QWidget* parent);

    RegistryLoginRuntime runtime() const { return runtime_; }
    bool canSubmit() const;
    bool isSubmitting() const { return isSubmitting_; }
    int countdownSecondsRemaining() const { return countdown_.secondsRemaining(); }
    const std::string& errorMessage() const { return errorMessage_; }

    QLabel* titleLabel() const { return title_; }
    QLineEdit* serverField() const { return server_; }
    // Null for Docker, which takes no scheme.
    QLineEdit* schemeField() const { return scheme_; }
    QLineEdit* usernameField() const { return username_; }
    QLineEdit* passwordField() const { return password_; }
    QPushButton* loginButton() const { return createButton(); }
    QWidget* progressRow() const { return progress_; }
    QLabel* countdownLabel() const { return countdownText_; }
    InlineErrorLabel* errorLabel() const { return error_; }

private:
    QWidget* makeProgressRow();
    QCoro::Task<> submit();
    void sync();

    AppState& state_;
    RegistryLoginRuntime runtime_;
    QLabel* title_;
    QLineEdit* server_ = nullptr;
    QLineEdit* scheme_ = nullptr;
    QLineEdit* username_ = nullptr;
    QLineEdit* password_ = nullptr;
    QWidget* progress_ = nullptr;
    QLabel* countdownText_ = nullptr;
    InlineErrorLabel* error_ = nullptr;
    std::string errorMessage_;
    bool isSubmitting_ = false;
    RegistryLoginCountdown countdown_;
};

} // namespace pallinor
