/*
 * Joins the action row, the three exchangeable contents and the sheets of the Images page.
 * AppState changes arrive through observers: new rows go to the table and then decide the content,
 * while restrictions and selection changes can close sheets. Sheets are driven by flags: a method
 * sets the flag and then syncs the binding, which reads the flag through one callback, clears it
 * through another and builds the window through a third. Setting a flag without that sync would
 * leave the binding unaware of it.
 */
#include "app/ui/images/ImagesListView.h"

#include "app/state/AppState.h"
#include "app/ui/docker/DockerBuildNewView.h"
#include "app/ui/docker/DockerSearchView.h"
#include "app/ui/images/DeleteImagesConfirmationDialog.h"
#include "app/ui/images/ImageActionRow.h"
#include "app/ui/images/ImageBuildLogViewer.h"
#include "app/ui/images/ImageListTable.h"
#include "app/ui/images/ImagePullView.h"
#include "app/ui/images/ImageTableModel.h"
#include "app/ui/images/ImageTagView.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/BusyLoadingView.h"
#include "app/ui/kit/EmptyStateView.h"
#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/kit/SheetBinding.h"
#include "app/ui/kit/StateObservation.h"
#include "app/ui/runforms/ContainerBuildNewView.h"

#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace pallinor {
namespace {

QWidget* makeLoadingView(QWidget* parent) {
    auto* view = new BusyLoadingView(QStringLiteral("Loading images..."), parent);
    setAccessibilityIdentifier(view, "images.loadingImages");
    return view;
}

} // namespace

// content_ has to be declared before loadingView_, emptyState_ and listTable_, because members are
// initialised in declaration order and these three take it as their parent.
ImagesListView::ImagesListView(AppState& state, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , actionRow_(new ImageActionRow(state, state.imageBuildLogs(),
                                    {[this](ImageActionSheet sheet) { setActiveSheet(sheet); },
                                     [this] { showBuildLogViewer(); },
                                     [this] {
                                         confirmDelete();
                                     }},
                                    this))
    , content_(new QStackedWidget(this))
    , loadingView_(makeLoadingView(content_))
    , emptyState_(new EmptyStateView("No Images", "photo.stack", "No images found.", content_))
    , listTable_(new ImageListTable(state, state.imageBuildLogs(),
                                    {[this](ImageActionSheet sheet) { setActiveSheet(sheet); },
                                     [this] { showBuildLogViewer(); },
                                     [this] {
                                         confirmDelete();
                                     }},
                                    content_)) {
    setAccessibilityIdentifier(this, "images.page");
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addWidget(actionRow_);
    layout->addWidget(content_, 1);
    content_->addWidget(loadingView_);
    content_->addWidget(emptyState_);
    content_->addWidget(listTable_);

    // The index stands for the enum value here and again in sheetBinding(), so the values of
    // ImageActionSheet must run from 0 without gaps and match the array's size of 6.
    for (std::size_t index = 0; index < sheetBindings_.size(); ++index) {
        const auto sheet = static_cast<ImageActionSheet>(index);
        sheetBindings_.at(index) = new SheetBinding(
            this, [this, sheet] { return activeSheet_ == sheet; },
            [this, sheet] {
                // When one sheet replaces another, activeSheet_ already names the new one. Going
                // from containerPull to dockerPull, the closing of containerPull must not clear
                // dockerPull, hence the comparison.
                if (activeSheet_ == sheet) {
                    activeSheet_.reset();
                }
            },
            [this, sheet](QWidget* window) { return makeActionSheet(sheet, window); });
    }
    deleteSheet_ = new SheetBinding(
        this, [this] { return showDeleteConfirmation_; }, [this] { showDeleteConfirmation_ = false; },
        [this](QWidget* window) { return new DeleteImagesConfirmationDialog(state_, forceDeleteImages_, window); });
    buildLogViewerSheet_ = new SheetBinding(
        this, [this] { return showBuildLogViewer_; }, [this] { showBuildLogViewer_ = false; },
        [this](QWidget* window) { return makeBuildLogViewer(window); });

    // Only a change in the lists needs new rows; the loading flag alone just chooses the content
    // again.
    observeState(state, this, {AppStateField::images, AppStateField::dockerImages}, [this] { syncRows(); });
    observeState(state, this, {AppStateField::isLoading}, [this] { sync(); });
    observeState(state, this, {AppStateField::containerNavigationRestricted, AppStateField::dockerNavigationRestricted},
                 [this] { normalizePresentedBuildSheet(); });
    observeState(state, this, {AppStateField::selectedImageIDs}, [this] { selectionChanged(); });
    // Fills the table with what AppState already holds and picks the first content.
    syncRows();
}

void ImagesListView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored, and must not start a load. One list with rows is enough to skip the refresh.
    if (!event->spontaneous() && !state_.isLoading() && state_.images().empty() && state_.dockerImages().empty()) {
        startScreenTask(state_.refreshCurrentMenu(true));
    }
}

void ImagesListView::syncRows() {
    // The rows go in first because sync() decides by the table's row count.
    listTable_->setRows(state_.allImages());
    sync();
}

void ImagesListView::sync() {
    // Rows win over the loading flag, so a reload keeps the table on screen; the loading view
    // shows only while there is nothing to list.
    const bool empty = listTable_->model()->rowCount() == 0;
    if (empty && state_.isLoading()) {
        content_->setCurrentWidget(loadingView_);
    } else if (empty) {
        content_->setCurrentWidget(emptyState_);
    } else {
        content_->setCurrentWidget(listTable_);
    }
}

QWidget* ImagesListView::currentContent() const {
    return content_->currentWidget();
}

void ImagesListView::setActiveSheet(std::optional<ImageActionSheet> sheet) {
    activeSheet_ = sheet;
    // All bindings are synced, not only the new sheet's, because the sheet that was open has to
    // notice that it is no longer the active one.
    for (SheetBinding* binding : sheetBindings_) {
        binding->sync();
    }
}

SheetBinding* ImagesListView::sheetBinding(ImageActionSheet sheet) const {
    return sheetBindings_.at(static_cast<std::size_t>(sheet));
}

void ImagesListView::normalizePresentedBuildSheet() {
    if (!activeSheet_) {
        return;
    }
    bool close = false;
    // Each runtime's flag affects only its own sheets: with dockerSearch open, a restriction of
    // the container side closes nothing.
    switch (*activeSheet_) {
    case ImageActionSheet::containerBuild:
    case ImageActionSheet::containerPull:
        close = state_.containerNavigationRestricted();
        break;
    case ImageActionSheet::dockerBuild:
    case ImageActionSheet::dockerPull:
    case ImageActionSheet::dockerSearch:
        close = state_.dockerNavigationRestricted();
        break;
    case ImageActionSheet::imageTag:
        close = state_.selectedImages().size() != 1;
        break;
    }
    if (close) {
        // Closing goes through setActiveSheet() so that the bindings learn of it; resetting
        // activeSheet_ alone would not tell them.
        setActiveSheet(std::nullopt);
    }
}

void ImagesListView::confirmDelete() {
    // The force flag is reset before the binding is synced, since the dialog's factory passes it
    // on. A choice from an earlier opening therefore does not carry over.
    forceDeleteImages_ = false;
    showDeleteConfirmation_ = true;
    deleteSheet_->sync();
}

void ImagesListView::showBuildLogViewer() {
    showBuildLogViewer_ = true;
    buildLogViewerSheet_->sync();
}

void ImagesListView::selectionChanged() {
    // The viewer never outlives the selection it was opened for.
    showBuildLogViewer_ = false;
    buildLogViewerSheet_->sync();
}

Sheet* ImagesListView::makeActionSheet(ImageActionSheet sheet, QWidget* window) {
    // The lambdas below capture this reference and not the page, so an operation still running
    // after the page is gone does not reach into a destroyed widget. AppState itself must outlive
    // them.
    AppState& state = state_;
    switch (sheet) {
    case ImageActionSheet::containerBuild:
        return new ContainerBuildNewView(state, window);
    case ImageActionSheet::containerPull:
        return new ImagePullView(
            state, "Container Pull", "container image pull", "container pull",
            [&state](std::string reference) { return state.pullContainerImage(std::move(reference)); }, window);
    case ImageActionSheet::dockerBuild:
        return new DockerBuildNewView(state, window);
    case ImageActionSheet::dockerPull:
        return new ImagePullView(
            state, "Docker Pull", "docker pull", "docker pull",
            [&state](std::string reference) { return state.pullDockerImage(std::move(reference)); }, window);
    case ImageActionSheet::dockerSearch:
        return new DockerSearchView(state, window);
    case ImageActionSheet::imageTag:
        return new ImageTagView(
            state, [&state](std::string target) { return state.tagSelectedImage(std::move(target)); }, window);
    }
    // Reached only for a value outside the enumerators, as each case returns.
    return nullptr;
}

Sheet* ImagesListView::makeBuildLogViewer(QWidget* window) {
    const std::optional<ImageRow> image = state_.selectedImage();
    // The selection is read when the window is built, not when the viewer was asked for; without a
    // selected image, or with one that has no creator command, no viewer is made.
    if (!image || !image->creatorCommand) {
        return nullptr;
    }
    return new ImageBuildLogViewer(state_, window);
}

} // namespace pallinor
