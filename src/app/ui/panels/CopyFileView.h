// CopyFileView: the Browse Files sheet: the host's files under the real home folder beside one container's files,
// and the two buttons that copy one item at a time between them with the runtime's `cp` (the `docker` command
// line for a Docker container, else `container`), on the worker pool. Copy to Local puts the container's
// selected entry into the selected host folder, the folder of the selected host file, or the home folder; Copy
// to Container puts the selected host item into the directory the container pane shows. Both keep the item's
// name. While a copy runs both buttons are off and "Copying…" shows; a failure's text stays until the next copy
// starts; a success lists the receiving pane again. The sheet changes nothing in the state; closing it leaves a
// running copy to end on its own. Resizable, never below 900×600, opened at 1100×700. Main thread only.
//   auto* sheet = new CopyFileView(state.workerPool(), row.id, row.creatorCommand == ObjectCreatorCommand::docker,
//                                  window);
//   sheet->open();
#pragma once

#include "app/ui/kit/Sheet.h"
#include "app/ui/panels/ContainerFileCommands.h"

#include <qcoro/qcorotask.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;

namespace pallinor {

class InlineErrorLabel;
class LocalFileView;
class SharedContainerFileView;
class WindowResizeGrip;
class WorkerPool;

class CopyFileView : public Sheet {
    Q_OBJECT

public:
    static constexpr QSize minimumSheetSize{900, 600};
    static constexpr QSize idealSheetSize{1100, 700};

    // Where Copy to Local puts its item: the selected folder; the folder of a selected file or of a path that
    // is gone; the real home folder when nothing is selected.
    static std::filesystem::path localDestinationDirectory(const std::optional<std::filesystem::path>& selected);
    // Where Copy to Container puts a host item: in `directory`, under the item's own name, with one "/" between.
    static std::string containerTargetPath(const std::string& directory, const std::filesystem::path& localItem);

    CopyFileView(WorkerPool& pool, std::string containerID, bool isDockerContainer, QWidget* parent);

    bool isDockerContainer() const { return commands_.isDockerContainer; }
    LocalFileView* localFiles() const { return localFiles_; }
    SharedContainerFileView* containerFiles() const { return containerFiles_; }
    bool isBusy() const { return isBusy_; }
    const std::optional<std::string>& errorMessage() const { return errorMessage_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeCopyColumn();
    QWidget* makeStatusLine();
    QCoro::Task<> copyToLocal();
    QCoro::Task<> copyToContainer();
    // Runs one copy on the pool as busy; on success `succeeded` raises the receiving pane's token.
    QCoro::Task<> runCopy(std::function<void()> copy, std::function<void()> succeeded);
    void setBusy(bool busy);
    void setErrorMessage(std::optional<std::string> message);
    void sync();

    WorkerPool& pool_;
    std::string containerID_;
    ContainerFileCommands commands_;
    int localRefreshToken_ = 0;
    int containerRefreshToken_ = 0;
    bool isBusy_ = false;
    std::optional<std::string> errorMessage_;

    LocalFileView* localFiles_ = nullptr;
    SharedContainerFileView* containerFiles_ = nullptr;
    QPushButton* copyToLocalButton_ = nullptr;
    QPushButton* copyToContainerButton_ = nullptr;
    QWidget* statusLine_ = nullptr;
    QWidget* copying_ = nullptr;
    InlineErrorLabel* error_ = nullptr;
    WindowResizeGrip* grip_ = nullptr;
};

} // namespace pallinor
