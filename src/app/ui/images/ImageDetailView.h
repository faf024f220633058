// ImageDetailView: the detail column of the Images page, after AppState's imageDetailRoute: the build-history panel,
// the run form of the selected image's runtime, the panel (260 to 380 high, ideally 320) over a divider over the
// form, or "No Image Selected". The shown child is destroyed and made anew only when the route's kind or runtime
// changes, so a refresh never wipes a run form being filled. Main thread only; the state outlives the pane.
//   auto* pane = new ImageDetailView(state, detailColumn);
#pragma once

#include "app/state/AppState.h"

#include <QWidget>

class QStackedLayout;

namespace pallinor {

class ImageDetailView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int buildHistoryMinimumHeight = 260;
    static constexpr int buildHistoryIdealHeight = 320;
    static constexpr int buildHistoryMaximumHeight = 380;

    explicit ImageDetailView(AppState& state, QWidget* parent = nullptr);

    // Makes the child of the current route when the route's kind or runtime changed; idempotent.
    void sync();

    QWidget* content() const { return content_; }
    const ImageDetailRoute& shownRoute() const { return shown_; }
    // In the combined route: the build-history panel above the divider; null otherwise.
    QWidget* buildHistoryPanel() const { return buildHistory_; }
    // In the two run-form routes: the run form; null otherwise.
    QWidget* runForm() const { return runForm_; }

private:
    QWidget* makeContent(const ImageDetailRoute& route);
    QWidget* makeRunForm(ObjectCreatorCommand runtime, QWidget* parent) const;
    QWidget* makeBuildHistory(QWidget* parent) const;

    AppState& state_;
    QStackedLayout* stack_;
    ImageDetailRoute shown_;
    QWidget* content_ = nullptr;
    QWidget* buildHistory_ = nullptr;
    QWidget* runForm_ = nullptr;
    bool syncing_ = false;
    bool syncAgain_ = false;
};

} // namespace pallinor
