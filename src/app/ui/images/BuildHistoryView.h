// BuildHistoryView: the build history panel of the Images page's detail column: the selected build's image,
// command line, status and whole output, which grows while the build runs, with a search that keeps the lines
// holding it and marks every match. An output that extends what is shown is read only in its new bytes. Output
// changes keep the view at its end, scrolled at most once a second on the state's clock; a change of the
// selected history empties the search and scrolls at once. Cancel Build asks the state to stop the build;
// Close (Escape) clears the selected history. Main thread only.
//   auto* history = new BuildHistoryView(state, detailPane);
#pragma once

#include "app/base/Date.h"

#include <QWidget>

#include <optional>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedLayout;

namespace pallinor {

class AppState;
class BuildTitleBlock;
class LogTextView;
struct BuildHistoryRecord;
class EmptyStateView;
class PanelSearchRow;

class BuildHistoryView : public QWidget {
    Q_OBJECT

public:
    // The longest time between two scrolls that follow output changes.
    static constexpr double scrollInterval = 1.0;

    BuildHistoryView(AppState& state, QWidget* parent);

    bool showsRecord() const;
    LogTextView* outputView() const { return output_; }
    const std::string& shownOutput() const { return shown_; }
    QPushButton* cancelButton() const { return cancel_; }
    void sync();

protected:
    void changeEvent(QEvent* event) override;

private:
    static constexpr Date distantPast = Date::sinceReferenceDate(-1e12);

    const BuildHistoryRecord* selectedRecord() const;
    void showRecord(const BuildHistoryRecord& record);
    // Whether the output changed.
    bool showOutput(const BuildHistoryRecord& record);
    void throttledScrollToBottom();
    void selectionChanged();
    void updateMatchColors();

    AppState& state_;
    QStackedLayout* stack_ = nullptr;
    EmptyStateView* empty_ = nullptr;
    QWidget* record_ = nullptr;
    BuildTitleBlock* title_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QLabel* invocation_ = nullptr;
    QLabel* status_ = nullptr;
    QProgressBar* spinner_ = nullptr;
    QLabel* updated_ = nullptr;
    PanelSearchRow* search_ = nullptr;
    LogTextView* output_ = nullptr;

    // The output shown and the record it is of; none while the empty state shows.
    std::string shown_;
    std::optional<std::string> shownID_;
    std::optional<std::string> selectedID_;
    std::string searchQuery_;
    Date lastScrollTime_ = distantPast;
};

} // namespace pallinor
