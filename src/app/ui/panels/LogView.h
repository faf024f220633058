// LogView: the logs panel of the detail column: one container's or machine's log with its colours, the
// stdio/boot switch, Follow, a search that filters lines and marks matches, and a light or dark log area of
// its own. Everything it shows or edits lives in AppState, so mode, Follow, query and appearance outlast the
// panel. The log is shown by a LogTextView over AppState's text itself: appends are read as they come.
// Main thread only.
//   auto* logs = new LogView(state, detailColumn);
#pragma once

#include "app/model/ColorScheme.h"

#include <QWidget>

#include <string>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace pallinor {

class AppState;
class LogTextView;
class PanelSearchRow;

class LogView : public QWidget {
    Q_OBJECT

public:
    explicit LogView(AppState& state, QWidget* parent = nullptr);

    LogTextView* textView() const { return text_; }
    // The override, else the application's appearance.
    ColorScheme effectiveLogAppearance() const;
    void sync();

protected:
    void changeEvent(QEvent* event) override;

private:
    void followOutput();

    AppState& state_;
    QPushButton* appearance_ = nullptr;
    QLabel* caption_ = nullptr;
    QButtonGroup* modes_ = nullptr;
    QCheckBox* follow_ = nullptr;
    QProgressBar* spinner_ = nullptr;
    PanelSearchRow* search_ = nullptr;
    LogTextView* text_ = nullptr;
    std::string shownQuery_;
};

} // namespace pallinor
