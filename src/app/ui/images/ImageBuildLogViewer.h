// ImageBuildLogViewer: the sheet showing the saved build log of the selected image: its build output or its
// Dockerfile, one list row per line, with a search that keeps the lines holding it in any case and marks every
// match. Rows keep their line numbers as ids, so a selection of several lines survives a query that keeps them.
// Each showing loads the log once from a store of its own and starts with the build output and an empty
// search; it never writes the saved files. Close or Escape closes it. Main thread only.
//   auto* viewer = new ImageBuildLogViewer(state, window);   // for state.selectedImage()
//   viewer->open();
#pragma once

#include "app/model/ImageBuildLogs.h"
#include "app/model/ObjectCreatorCommand.h"
#include "app/ui/kit/Sheet.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>

class QLabel;
class QListView;
class QStackedWidget;

namespace pallinor {

class AppState;
class BuildLogLineDelegate;
class BuildLogLineModel;
class BuildTitleBlock;
class PanelSearchRow;
class SegmentedPicker;

enum class BuildLogContentType { dockerfile, buildLogs };

class ImageBuildLogViewer : public Sheet {
    Q_OBJECT

public:
    enum class Body { loading, failed, noContent, lines };

    ImageBuildLogViewer(AppState& state, QWidget* parent);

    BuildLogContentType selectedContent() const { return selectedContent_; }
    void selectContent(BuildLogContentType content);
    const std::set<std::uint32_t>& selectedLineIDs() const { return selectedLineIDs_; }
    const std::optional<std::string>& loadError() const { return loadError_; }
    Body body() const;
    QListView* lineList() const { return list_; }
    const BuildLogLineModel& lines() const { return *lines_; }
    const BuildLogLineDelegate& lineDelegate() const { return *delegate_; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void loadBuildLogs();
    void showSelectedText();
    void applyQuery(const QString& query);
    void restoreSelection();
    void readSelection();
    void updateMatchColors();

    std::string imageID_;
    std::optional<ObjectCreatorCommand> runtime_;
    ImageBuildLogs imageBuildLogs_;
    BuildLogContentType selectedContent_ = BuildLogContentType::buildLogs;
    std::set<std::uint32_t> selectedLineIDs_;
    std::string searchQuery_;
    std::optional<ImageBuildLogs::BuildLogData> buildLogData_;
    std::optional<std::string> loadError_;
    // While the viewer itself sets the list's selection, which the user's changes must not overwrite.
    bool restoringSelection_ = false;

    BuildTitleBlock* title_ = nullptr;
    SegmentedPicker* content_ = nullptr;
    PanelSearchRow* search_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QLabel* errorText_ = nullptr;
    QListView* list_ = nullptr;
    BuildLogLineModel* lines_ = nullptr;
    BuildLogLineDelegate* delegate_ = nullptr;
};

} // namespace pallinor
