// LocalFileView: the host pane of the Browse Files sheet: the root folder's path above a read-only tree of the
// host's files below it, in which the user selects the one item a copy starts from or goes to. Folders are
// listed as they are first shown (LocalFileTreeModel). Raising the refresh token lists the tree afresh from the
// root, forgetting the expanded folders and the selection (which becomes none); setting the value it has does
// nothing. It never changes the file system and shows no errors. Main thread only.
//   auto* host = new LocalFileView(home, sheet);
//   connect(host, &LocalFileView::selectedURLChanged, sheet, [](const auto& url) { ... });
//   host->setRefreshToken(host->refreshToken() + 1);
#pragma once

#include <QWidget>

#include <filesystem>
#include <optional>

class QTreeView;

namespace pallinor {

class LocalFileTreeModel;

class LocalFileView : public QWidget {
    Q_OBJECT

public:
    LocalFileView(std::filesystem::path rootURL, QWidget* parent = nullptr);

    const std::optional<std::filesystem::path>& selectedURL() const { return selectedURL_; }
    int refreshToken() const { return refreshToken_; }
    void setRefreshToken(int token);
    QTreeView* treeView() const { return tree_; }

signals:
    void selectedURLChanged(const std::optional<std::filesystem::path>& url);

private:
    void selectionChanged();

    LocalFileTreeModel* model_ = nullptr;
    QTreeView* tree_ = nullptr;
    std::optional<std::filesystem::path> selectedURL_;
    int refreshToken_ = 0;
};

} // namespace pallinor
