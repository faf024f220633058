// SharedContainerFileView: the container pane of the Browse Files sheet: one directory of a running container as
// a table (in the listing's order, never sorted) under a path bar of breadcrumbs with an up and a refresh
// button. It lists through the container's runtime (ContainerFileCommands) on the worker pool, when first shown
// and again at each change of the current directory or the refresh token and at each Refresh. Every listing
// first clears the selection; a failed one empties the table and shows the runtime's error below it until a
// listing succeeds. Listings may overlap: only the newest writes the entries and the error and ends the loading.
// The current directory and the selection are the pane's, read and set by the sheet; the table follows a set
// selection without announcing it back. Main thread only; a listing still running when the pane goes is left to
// end on its own and changes nothing.
//   auto* pane = new SharedContainerFileView(state.workerPool(), "web", false, sheet);
//   connect(pane, &SharedContainerFileView::selectedEntryChanged, sheet, [](const auto& entry) { ... });
#pragma once

#include "app/container/ContainerFileEntry.h"
#include "app/ui/panels/ContainerFileCommands.h"

#include <qcoro/qcorotask.h>

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QHBoxLayout;
class QProgressBar;
class QPushButton;
class QTableView;

namespace pallinor {

class ContainerFileTableModel;
class InlineErrorLabel;
class WorkerPool;

class SharedContainerFileView : public QWidget {
    Q_OBJECT

public:
    struct PathSegment {
        std::string name;
        std::string path;
        friend bool operator==(const PathSegment&, const PathSegment&) = default;
    };

    // ("/", "/"), then one pair per non-empty piece of the path with the path up to it: "/usr/local" gives
    // (/, /), (usr, /usr), (local, /usr/local).
    static std::vector<PathSegment> pathSegments(const std::string& directory);
    // The directory above, "/" when there is none (the root itself, or a relative name); a trailing "/" is
    // ignored.
    static std::string parentDirectory(const std::string& directory);

    SharedContainerFileView(WorkerPool& pool, std::string containerID, bool isDockerContainer,
                            QWidget* parent = nullptr);

    const std::string& currentDirectory() const { return currentDirectory_; }
    void setCurrentDirectory(std::string directory);
    const std::optional<ContainerFileEntry>& selectedEntry() const { return selectedEntry_; }
    void setSelectedEntry(std::optional<ContainerFileEntry> entry);
    int refreshToken() const { return refreshToken_; }
    void setRefreshToken(int token);

    const std::vector<ContainerFileEntry>& entries() const;
    bool isLoading() const { return isLoading_; }
    const std::optional<std::string>& errorMessage() const { return errorMessage_; }
    QTableView* tableView() const { return table_; }

    // Lists the current directory; never fails (a failure becomes the error text).
    QCoro::Task<> reload();
    void navigateUp();

signals:
    void currentDirectoryChanged(const std::string& directory);
    void selectedEntryChanged(const std::optional<ContainerFileEntry>& entry);
    // A listing's result (entries or error) was shown.
    void listingShown();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makePathBar();
    QWidget* makeTableArea();
    // Starts a listing when the pane is shown and the directory or the token differ from the last started one.
    void listWhenChanged();
    void showBreadcrumbs();
    void tableSelectionChanged();
    void reconcileTableSelection();
    void setLoading(bool loading);

    WorkerPool& pool_;
    std::string containerID_;
    ContainerFileCommands commands_;
    std::string currentDirectory_ = "/";
    std::optional<ContainerFileEntry> selectedEntry_;
    int refreshToken_ = 0;
    bool isLoading_ = false;
    std::optional<std::string> errorMessage_;

    bool wasShown_ = false;
    std::optional<std::string> listedIdentity_;
    int generation_ = 0;
    bool isReconcilingSelection_ = false;

    QPushButton* upButton_ = nullptr;
    QHBoxLayout* breadcrumbs_ = nullptr;
    ContainerFileTableModel* model_ = nullptr;
    QTableView* table_ = nullptr;
    QProgressBar* spinner_ = nullptr;
    QWidget* errorArea_ = nullptr;
    InlineErrorLabel* error_ = nullptr;
};

} // namespace pallinor
