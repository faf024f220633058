// CommandView: the command output panel of the detail column: the identifier, the command line, the status,
// and the output with a search of the panel's own (empty at each creation) that filters lines and marks
// matches, coloured as JSON when it looks like JSON. Each change of the output scrolls to its end; edits of
// the query do not. Close only hides the panel. Main thread only.
//   auto* command = new CommandView(state, detailColumn);
#pragma once

#include <QWidget>

#include <string>

class QLabel;
class QProgressBar;

namespace pallinor {

class AppState;
class LogTextView;
class PanelSearchRow;

class CommandView : public QWidget {
    Q_OBJECT

public:
    explicit CommandView(AppState& state, QWidget* parent = nullptr);

    LogTextView* textView() const { return text_; }
    const std::string& shownText() const { return shown_; }
    void sync();

protected:
    void changeEvent(QEvent* event) override;

private:
    void showOutput();

    AppState& state_;
    QLabel* caption_ = nullptr;
    QLabel* invocation_ = nullptr;
    QLabel* status_ = nullptr;
    QProgressBar* spinner_ = nullptr;
    PanelSearchRow* search_ = nullptr;
    LogTextView* text_ = nullptr;
    std::string query_;
    std::string shown_;
    // Whether the output was empty before its last change: a new command's result.
    bool outputWasEmpty_ = true;
};

} // namespace pallinor
