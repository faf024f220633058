// ImagesListView: the Images page. Top to bottom, 12 apart: the action row, then the content: "Loading images..."
// while a load runs with no rows, the table of both runtimes' images when there are rows, else "No Images". The page
// keeps only view state: the one open action sheet (activeSheet), the delete confirmation with its "Force" flag
// (off at every opening) and the build-log viewer, which closes whenever the selection changes. Opening the page
// with both lists empty and no load running starts one forced refresh. Everything else goes to AppState. Main
// thread only; the main window makes the page anew per page switch, so its sort and sheets start afresh.
//   auto* page = new ImagesListView(state, window);
//   page->setActiveSheet(ImageActionSheet::dockerPull);
#pragma once

#include "app/ui/images/ImageActionSheet.h"

#include <QWidget>

#include <array>
#include <optional>

class QStackedWidget;

namespace pallinor {

class AppState;
class EmptyStateView;
class ImageActionRow;
class ImageListTable;
class Sheet;
class SheetBinding;

class ImagesListView final : public QWidget {
    Q_OBJECT

public:
    explicit ImagesListView(AppState& state, QWidget* parent = nullptr);

    // Chooses the content after the rows and the loading flag; idempotent.
    void sync();

    std::optional<ImageActionSheet> activeSheet() const { return activeSheet_; }
    void setActiveSheet(std::optional<ImageActionSheet> sheet);
    // The binding of one action sheet: presented while activeSheet is that sheet; closing it clears activeSheet.
    SheetBinding* sheetBinding(ImageActionSheet sheet) const;
    // Closes an open sheet whose runtime has become restricted, or the tag sheet without exactly one image.
    void normalizePresentedBuildSheet();

    // The Delete items: "Force" off, then the confirmation.
    void confirmDelete();
    void showBuildLogViewer();
    bool isDeleteConfirmationShown() const { return showDeleteConfirmation_; }
    bool forceDeleteImages() const { return forceDeleteImages_; }
    bool isBuildLogViewerShown() const { return showBuildLogViewer_; }
    SheetBinding* deleteSheet() const { return deleteSheet_; }
    SheetBinding* buildLogViewerSheet() const { return buildLogViewerSheet_; }

    ImageActionRow* actionRow() const { return actionRow_; }
    ImageListTable* listTable() const { return listTable_; }
    QWidget* loadingView() const { return loadingView_; }
    EmptyStateView* emptyStateView() const { return emptyState_; }
    QWidget* currentContent() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    Sheet* makeActionSheet(ImageActionSheet sheet, QWidget* window);
    Sheet* makeBuildLogViewer(QWidget* window);
    void syncRows();
    void selectionChanged();

    AppState& state_;
    std::optional<ImageActionSheet> activeSheet_;
    bool showDeleteConfirmation_ = false;
    bool forceDeleteImages_ = false;
    bool showBuildLogViewer_ = false;
    ImageActionRow* actionRow_;
    QStackedWidget* content_;
    QWidget* loadingView_;
    EmptyStateView* emptyState_;
    ImageListTable* listTable_;
    std::array<SheetBinding*, 6> sheetBindings_{};
    SheetBinding* deleteSheet_;
    SheetBinding* buildLogViewerSheet_;
};

} // namespace pallinor
