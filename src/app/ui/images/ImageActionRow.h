// ImageActionRow: the action buttons of the Images page: "Container Build" and "Container Pull" while the container
// runtime is offered, "Docker Build", "Docker Pull" and "Docker Search" while Docker is, then flexible space and
// "Run Container", "View Logs", "Tag" and the destructive "Delete", enabled by the page's action rules. The sheet
// buttons stay enabled while a long action runs. The whole row hides when both runtimes are restricted and nothing
// is selected. Main thread only; the state and the page outlive the row.
//   auto* actions = new ImageActionRow(state, logs, requests, page);
#pragma once

#include "app/ui/images/ImagePageRequests.h"

#include <QWidget>

#include <array>

class QPushButton;

namespace pallinor {

class AppState;
class ImageBuildLogs;
class WrappingRowLayout;

class ImageActionRow final : public QWidget {
    Q_OBJECT

public:
    ImageActionRow(AppState& state, const ImageBuildLogs& logs, ImagePageRequests requests, QWidget* parent = nullptr);

    // Shows the groups after the restrictions and brings the enabled states up to date; idempotent.
    void sync();

    QPushButton* button(ImageActionSheet sheet) const;
    QPushButton* runContainerButton() const { return runContainer_; }
    QPushButton* viewLogsButton() const { return viewLogs_; }
    QPushButton* tagButton() const { return tag_; }
    QPushButton* deleteButton() const { return delete_; }

private:
    QPushButton* makeButton(const char* title, const char* symbol);
    QPushButton* addSheetButton(ImageActionSheet sheet, const char* title, const char* symbol);

    AppState& state_;
    const ImageBuildLogs& logs_;
    ImagePageRequests requests_;
    std::array<QPushButton*, 6> sheetButtons_{};
    WrappingRowLayout* layout_ = nullptr;
    QPushButton* runContainer_ = nullptr;
    QPushButton* viewLogs_ = nullptr;
    QPushButton* tag_ = nullptr;
    QPushButton* delete_ = nullptr;
};

} // namespace pallinor
