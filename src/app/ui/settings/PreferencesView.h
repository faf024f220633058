// PreferencesView: the application's settings form, shown by the settings window and by the main window's
// Preferences page, each over the one AppState, so two open forms stay in step. Six sections in a scrolling
// column: "Appearance", "Container Runtime", "Docker", "AWS Credential Proxy", "Terminal Program" and "Get
// Started". The form keeps nothing of its own: every control shows a published value and hands each user change
// to AppState, which saves it at once. Main thread only.
//   auto* preferences = new PreferencesView(state, window);
#pragma once

#include <QScrollArea>

class QCheckBox;

namespace pallinor {

class AppState;
class SegmentedPicker;

class PreferencesView : public QScrollArea {
    Q_OBJECT

public:
    explicit PreferencesView(AppState& state, QWidget* parent = nullptr);

private:
    QWidget* appearanceSection();
    QWidget* getStartedSection();
    void sync();

    AppState& state_;
    SegmentedPicker* color_ = nullptr;
    QCheckBox* showGetStarted_ = nullptr;
};

} // namespace pallinor
