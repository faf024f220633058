// ContainerRuntimeHeaderCard: the first card of the Container System page, saying how Pallinor reaches the
// container runtime. In API mode: the services' health (symbol, title, selectable detail) with Refresh, and a note
// that the command line is not probed. In command-line mode without a `container` found: a warning and the link
// to the runtime's releases, opened through the workspace. With one found: "Container CLI is installed" and the
// version as AppState holds it. Follows AppState; Refresh starts a screen task. Main thread only.
//   layout->addWidget(new ContainerRuntimeHeaderCard(state, page));
#pragma once

#include "app/ui/kit/CardFrame.h"

class QLabel;
class QPushButton;

namespace pallinor {

class AppState;

class ContainerRuntimeHeaderCard : public CardFrame {
    Q_OBJECT

public:
    ContainerRuntimeHeaderCard(AppState& state, QWidget* parent);

    void sync();

    QWidget* apiForm() const { return apiForm_; }
    QWidget* missingForm() const { return missingForm_; }
    QWidget* installedForm() const { return installedForm_; }
    QLabel* healthSymbolLabel() const { return healthSymbol_; }
    QLabel* healthTitleLabel() const { return healthTitle_; }
    QLabel* healthDetailLabel() const { return healthDetail_; }
    QLabel* apiNoteLabel() const { return apiNote_; }
    QPushButton* refreshButton() const { return refresh_; }
    QPushButton* releasesLink() const { return releasesLink_; }
    QLabel* versionLabel() const { return version_; }

private:
    QWidget* makeAPIForm();
    QWidget* makeMissingForm();
    QWidget* makeInstalledForm();

    AppState& state_;
    QLabel* healthSymbol_ = nullptr;
    QLabel* healthTitle_ = nullptr;
    QLabel* healthDetail_ = nullptr;
    QLabel* apiNote_ = nullptr;
    QPushButton* refresh_ = nullptr;
    QLabel* missingSymbol_ = nullptr;
    QPushButton* releasesLink_ = nullptr;
    QLabel* installedSymbol_ = nullptr;
    QLabel* version_ = nullptr;
    QWidget* apiForm_;
    QWidget* missingForm_;
    QWidget* installedForm_;
};

} // namespace pallinor
