/*
 * Builds the Images page's buttons and keeps them in step with the app state. Sheet buttons are
 * shown or hidden by whether their runtime is restricted, while the four trailing actions stay in
 * place and are enabled or disabled by the selection. Most clicks are handed to the page through
 * the request callbacks. State changes come back through sync(), which recomputes everything
 * rather than tracking what changed.
 */
#include "app/ui/images/ImageActionRow.h"

#include "app/state/AppState.h"
#include "app/ui/images/ImageActionAvailability.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/DestructiveButton.h"
#include "app/ui/kit/StateObservation.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/WrappingRowLayout.h"

#include <QPushButton>

#include <utility>

namespace pallinor {

ImageActionRow::ImageActionRow(AppState& state, const ImageBuildLogs& logs, ImagePageRequests requests, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , logs_(logs)
    , requests_(std::move(requests)) {
    // Beside an open run form the row has too little width for one line: it wraps rather than cut a title.
    layout_ = new WrappingRowLayout(this, 12, 8);
    // The layout must exist by now, as addSheetButton() adds to it; the order of these calls is
    // the order in which the buttons are added.
    setAccessibilityIdentifier(addSheetButton(ImageActionSheet::containerBuild, "Container Build", "hammer"),
                               "images.containerBuild");
    addSheetButton(ImageActionSheet::containerPull, "Container Pull", "square.and.arrow.down");
    addSheetButton(ImageActionSheet::dockerBuild, "Docker Build", "hammer");
    addSheetButton(ImageActionSheet::dockerPull, "Docker Pull", "square.and.arrow.down");
    addSheetButton(ImageActionSheet::dockerSearch, "Docker Search", "magnifyingglass");
    runContainer_ = makeButton("Run Container", "play.fill");
    viewLogs_ = makeButton("View Logs", "doc.text");
    tag_ = makeButton("Tag", "tag");
    delete_ = makeButton("Delete", "trash");
    for (QPushButton* action : {runContainer_, viewLogs_, tag_, delete_}) {
        layout_->addTrailingWidget(action);
    }
    setAccessibilityIdentifier(runContainer_, "images.runContainer");
    setAccessibilityIdentifier(viewLogs_, "images.viewLogs");
    setAccessibilityIdentifier(delete_, "images.delete");
    styleAsDestructive(delete_);

    // Run Container acts on the state directly; the other three actions go through the page's
    // requests.
    connect(runContainer_, &QPushButton::clicked, this, [this] { showRunFormOfSelectedImage(state_); });
    connect(viewLogs_, &QPushButton::clicked, this, [this] { requests_.viewLogs(); });
    connect(tag_, &QPushButton::clicked, this, [this] { requests_.openSheet(ImageActionSheet::imageTag); });
    connect(delete_, &QPushButton::clicked, this, [this] { requests_.confirmDelete(); });

    // These fields cover what sync() reads from the state: the selection and the image lists
    // behind it, the running batch action that holds back Tag and Delete, and the two runtime
    // restrictions. A new condition in sync() needs its field added here, or the buttons go stale.
    observeState(state, this,
                 {AppStateField::selectedImageIDs, AppStateField::images, AppStateField::dockerImages,
                  AppStateField::isBatchActionRunning, AppStateField::containerNavigationRestricted,
                  AppStateField::dockerNavigationRestricted},
                 [this] { sync(); });
    // Brings the fresh buttons, which start out enabled, into line with the state. It has to
    // follow the creation of all of them, since sync() touches each one.
    sync();
}

// The row is the button's parent and so deletes it.
QPushButton* ImageActionRow::makeButton(const char* title, const char* symbol) {
    auto* button = new QPushButton(QString::fromUtf8(title), this);
    setSymbol(button, symbol);
    return button;
}

QPushButton* ImageActionRow::addSheetButton(ImageActionSheet sheet, const char* title, const char* symbol) {
    QPushButton* button = makeButton(title, symbol);
    layout_->addWidget(button);
    // The enum's value is the index under which button() finds it again.
    sheetButtons_.at(static_cast<std::size_t>(sheet)) = button;
    connect(button, &QPushButton::clicked, this, [this, sheet] { requests_.openSheet(sheet); });
    return button;
}

// Meant for sheets registered by addSheetButton(); the tag sheet is not among them, as its button
// is kept in `tag_`.
QPushButton* ImageActionRow::button(ImageActionSheet sheet) const {
    return sheetButtons_.at(static_cast<std::size_t>(sheet));
}

void ImageActionRow::sync() {
    const bool containerOffered = !state_.containerNavigationRestricted();
    const bool dockerOffered = !state_.dockerNavigationRestricted();
    // With both runtimes restricted the row still shows while something is selected, because the
    // trailing actions apply to the selection; with nothing selected it disappears as a whole.
    setVisible(containerOffered || dockerOffered || !state_.selectedImages().empty());
    button(ImageActionSheet::containerBuild)->setVisible(containerOffered);
    button(ImageActionSheet::containerPull)->setVisible(containerOffered);
    for (const ImageActionSheet sheet :
         {ImageActionSheet::dockerBuild, ImageActionSheet::dockerPull, ImageActionSheet::dockerSearch}) {
        button(sheet)->setVisible(dockerOffered);
    }
    // The context menu's rules are the same ones, so a change to them belongs in
    // imageActionAvailability() and not here. Saved logs are looked up anew on each pass when one
    // runnable image is selected.
    const ImageActionAvailability actions = imageSelectionActions(state_, logs_);
    runContainer_->setEnabled(actions.runContainer);
    viewLogs_->setEnabled(actions.viewLogs);
    tag_->setEnabled(actions.tag);
    delete_->setEnabled(actions.remove);
}

} // namespace pallinor
