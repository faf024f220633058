// ContainerSystemLogsPanel: the container system's own log on the Container System page: Follow, the window to
// load ("Show last" a number of a unit) with Load, a search, and the log text coloured by its fields. Loading
// and following are AppState's; the panel binds its controls to AppState's fields and calls its methods.
// The text shown is AppState's filtered log, never filtered again here: an append adds only its new bytes and
// colours only its new lines, so a long follow stays cheap. Main thread only.
//   auto* logs = new ContainerSystemLogsPanel(state, page);
#pragma once

#include <QWidget>

#include <cstddef>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace pallinor {

class AppState;
class BusyIndicator;
class LogTextView;
class PanelSearchRow;

class ContainerSystemLogsPanel : public QWidget {
    Q_OBJECT

public:
    ContainerSystemLogsPanel(AppState& state, QWidget* parent);

    LogTextView* textView() const { return text_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    enum class Change { grew, replaced };

    void sync();
    void applyColors();
    // Shows the source text after a change of the log or of the query.
    void showOutput(Change change);
    void followOutput();

    AppState& state_;
    QCheckBox* follow_ = nullptr;
    BusyIndicator* busy_ = nullptr;
    QLineEdit* lastValue_ = nullptr;
    QComboBox* lastPeriod_ = nullptr;
    QPushButton* load_ = nullptr;
    PanelSearchRow* search_ = nullptr;
    LogTextView* text_ = nullptr;
    // What the view shows: the source string, its bytes up to the start of its unfinished last line (whose runs
    // are redone with each append), and that line as it was.
    const std::string* shown_ = nullptr;
    std::size_t completeLinesEnd_ = 0;
    std::string openLine_;
    std::string shownQuery_;
};

} // namespace pallinor
