// ContainerActionRow: the row of action buttons of the Containers page, one of three sets after the selection:
// one container gives Run, Stop, Inspect, Browse Files, Export and Delete; none gives Prune Stopped; two or more
// give Run Selected, Stop Selected and Delete. Enable rules and tool tips follow the state after each change; a
// press starts the state's operation as a screen task and returns at once. Prune Stopped only asks the page to
// open its dialog (pruneRequested). Main thread only; the state outlives the row.
//   auto* actions = new ContainerActionRow(state, page);
//   connect(actions, &ContainerActionRow::pruneRequested, page, [&] { showPruneDialog(); });
#pragma once

#include "app/model/ContainerRow.h"

#include <QWidget>

#include <optional>
#include <string>

class QPushButton;

namespace pallinor {

class AppState;

class ContainerActionRow final : public QWidget {
    Q_OBJECT

public:
    static constexpr int minimumRowHeight = 32;

    explicit ContainerActionRow(AppState& state, QWidget* parent = nullptr);

    // Shows the set of the selection and brings each button's enabled state and tool tip up to date; idempotent.
    void sync();

    // Puts the button at the row's trailing end; the row takes it over from its former row.
    void addTrailingButton(QPushButton* button);

    QPushButton* runButton() const { return run_; }
    QPushButton* stopButton() const { return stop_; }
    QPushButton* inspectButton() const { return inspect_; }
    QPushButton* browseFilesButton() const { return browseFiles_; }
    QPushButton* exportButton() const { return export_; }
    QPushButton* deleteButton() const { return delete_; }
    QPushButton* runSelectedButton() const { return runSelected_; }
    QPushButton* stopSelectedButton() const { return stopSelected_; }
    QPushButton* deleteSelectedButton() const { return deleteSelected_; }
    QPushButton* pruneButton() const { return prune_; }

signals:
    void pruneRequested();

private:
    QPushButton* addButton(const char* title, const char* symbol);
    std::optional<std::string> selectedContainerID() const;
    std::optional<ContainerRow> selectedContainer() const;
    void pressPrimary();

    AppState& state_;
    QPushButton* run_;
    QPushButton* stop_;
    QPushButton* inspect_;
    QPushButton* browseFiles_;
    QPushButton* export_;
    QPushButton* delete_;
    QPushButton* runSelected_;
    QPushButton* stopSelected_;
    QPushButton* deleteSelected_;
    QPushButton* prune_;
};

} // namespace pallinor
