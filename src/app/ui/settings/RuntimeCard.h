// RuntimeCard: one runtime's card on the Get Started page: its status symbol and title, the detail, a link to
// the runtime's web page (opened through the workspace), the prominent primary button and "Preferences". The
// owner fills it from RuntimeCardContent and acts on the two buttons. Main thread only.
//   auto* docker = new RuntimeCard(QUrl("https://www.docker.com/"), page);
//   docker->setContent(dockerRuntimeCard(state));
#pragma once

#include "app/ui/settings/FirstRunPreviewContent.h"
#include "app/ui/settings/RoundedPanel.h"

#include <QUrl>

class QLabel;
class QPushButton;

namespace pallinor {

class RuntimeCard : public RoundedPanel {
    Q_OBJECT

public:
    RuntimeCard(QUrl supportURL, QWidget* parent);

    void setContent(const RuntimeCardContent& content);
    const RuntimeCardContent& content() const { return content_; }
    QPushButton* link() const { return link_; }
    QPushButton* primaryButton() const { return primary_; }
    QPushButton* preferencesButton() const { return preferences_; }

signals:
    void primaryPressed(RuntimeCardContent::Primary action);
    void preferencesPressed();

private:
    QUrl supportURL_;
    RuntimeCardContent content_;
    QLabel* symbol_;
    QLabel* title_;
    QLabel* detail_;
    QPushButton* link_;
    QPushButton* primary_;
    QPushButton* preferences_;
};

} // namespace pallinor
