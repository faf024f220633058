// SettingsWindow: the window of the Preferences command, in the appearance the user chose; at least 680 by 620,
// opened at 760 by 720; Escape and Ctrl+W close it. A change of the desktop's accessibility options builds its
// view anew. One per application. Main thread only.
//   auto* settings = new SettingsWindow(state);
//   settings->show();
#pragma once

#include <QWidget>

namespace pallinor {

class AppState;
class PreferencesView;

class SettingsWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize minimumWindowSize{680, 620};
    static constexpr QSize idealWindowSize{760, 720};

    explicit SettingsWindow(AppState& state, QWidget* parent = nullptr);

    PreferencesView* preferences() const { return preferences_; }

private:
    AppState& state_;
    PreferencesView* preferences_ = nullptr;
};

} // namespace pallinor
