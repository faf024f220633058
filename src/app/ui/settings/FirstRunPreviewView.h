// FirstRunPreviewView: the Get Started page: how far this machine is set up (the state's header with three
// metric chips, a checklist), both runtimes' cards with links to their web pages, the sample download, the next
// actions of the state and the switch that turns the page off. Nothing shows unless AppState offers the page
// and it is selected. It keeps nothing of its own; every button calls AppState. Main thread only.
//   auto* page = new FirstRunPreviewView(state, QUrl(containerRuntimeReleasesURL), QUrl(dockerWebsiteURL), centre);
#pragma once

#include "app/model/SidebarItem.h"
#include "app/state/FirstRunPreview.h"
#include "app/ui/settings/FirstRunPreviewContent.h"

#include <QScrollArea>
#include <QUrl>

#include <optional>
#include <vector>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPushButton;

namespace pallinor {

class AppState;
class RoundedPanel;
class RuntimeCard;

class FirstRunPreviewView : public QScrollArea {
    Q_OBJECT

public:
    FirstRunPreviewView(AppState& state, QUrl containerRuntimeURL, QUrl dockerRuntimeURL, QWidget* parent = nullptr);

private:
    QWidget* header();
    QWidget* checklist();
    QWidget* runtimeCards(QUrl containerRuntimeURL, QUrl dockerRuntimeURL);
    QWidget* nextActions();
    QWidget* previewFooter();
    void actOnRuntimeCard(RuntimeCardContent::Primary action, SidebarItem systemPage);
    void sync();
    void syncNextActions(FirstRunPreviewState pageState);

    AppState& state_;
    QWidget* column_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* detail_ = nullptr;
    std::vector<QLabel*> chipValues_;
    struct ChecklistRow {
        QLabel* symbol;
        QLabel* title;
        QLabel* detail;
    };
    std::vector<ChecklistRow> checklistRows_;
    RuntimeCard* containerCard_ = nullptr;
    RuntimeCard* dockerCard_ = nullptr;
    QLabel* introduction_ = nullptr;
    QHBoxLayout* actionButtons_ = nullptr;
    std::vector<FirstRunPreviewActionDescriptor> shownActions_;
    QCheckBox* previewToggle_ = nullptr;
};

} // namespace pallinor
