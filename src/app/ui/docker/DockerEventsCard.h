// DockerEventsCard: the Docker System page's events query: the "Since" field, written to AppState at every edit,
// "Load", and the output area (the last events text, selectable, scrolling within 120 to 240 points), or the
// configuration text without a socket. The field takes the state's text only when it differs, so typing keeps
// the cursor. Follows AppState. Main thread only.
//   auto* events = new DockerEventsCard(state, page);
#pragma once

#include "app/ui/kit/CardFrame.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace pallinor {

class AppState;
class BusyIndicator;

class DockerEventsCard final : public CardFrame {
    Q_OBJECT

public:
    static constexpr int outputMinimumHeight = 120;
    static constexpr int outputMaximumHeight = 240;

    DockerEventsCard(AppState& state, QWidget* parent);

    void sync();

    QLineEdit* sinceField() const { return since_; }
    QPushButton* loadButton() const { return load_; }
    BusyIndicator* busyIndicator() const { return busy_; }
    QPlainTextEdit* output() const { return output_; }
    QLabel* configurationText() const { return configuration_; }

private:
    AppState& state_;
    QLineEdit* since_;
    BusyIndicator* busy_;
    QPushButton* load_;
    QPlainTextEdit* output_;
    QLabel* configuration_;
};

} // namespace pallinor
