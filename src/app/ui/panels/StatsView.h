// StatsView: the Stats page: the update-interval stepper and the time of the last refresh, then either the
// empty state or the legend of the sampled containers and the Disk, CPU, Memory and Network cards. It keys
// everything by the samples' container ids (a Docker sample carries the full id, its row the short one; the
// legend shows the first 12 characters) and never looks a row up. The cards keep their series between ticks.
// Main thread only.
//   auto* stats = new StatsView(state, centre);
#pragma once

#include <QWidget>

#include <vector>

class QGridLayout;
class QLabel;
class QSpinBox;

namespace pallinor {

class AppState;
class EmptyStateView;
class StatsChartCard;
class StatsLegendGrid;

class StatsView : public QWidget {
    Q_OBJECT

public:
    explicit StatsView(AppState& state, QWidget* parent = nullptr);

    const std::vector<StatsChartCard*>& cards() const { return cards_; }
    void sync();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeCards();

    AppState& state_;
    QSpinBox* interval_ = nullptr;
    QLabel* lastRefresh_ = nullptr;
    EmptyStateView* empty_ = nullptr;
    QWidget* content_ = nullptr;
    StatsLegendGrid* legend_ = nullptr;
    QGridLayout* grid_ = nullptr;
    std::vector<StatsChartCard*> cards_;
    int legendColumns_ = 0;
    int cardColumns_ = 0;
};

} // namespace pallinor
