// DetailPanelView: the main window's third column. It shows the one panel the selected page calls for: nothing on
// a single-column page, the image details on Images, else the logs panel, else the command-output panel, else
// nothing. The panel is made again only when the choice changes. Main thread only.
//   auto* detail = new DetailPanelView(state, splitter);
#pragma once

#include <QWidget>

#include <optional>

namespace pallinor {

class AppState;

enum class DetailPanelContent { nothing, imageDetails, logs, commandOutput };

DetailPanelContent detailPanelContent(const AppState& state);

class DetailPanelView : public QWidget {
    Q_OBJECT

public:
    DetailPanelView(AppState& state, QWidget* parent = nullptr);

    DetailPanelContent shownContent() const { return shown_; }
    // The hosted panel, null while nothing is shown.
    QWidget* panel() const { return panel_; }
    void sync();

private:
    AppState& state_;
    DetailPanelContent shown_ = DetailPanelContent::nothing;
    QWidget* panel_ = nullptr;
};

} // namespace pallinor
