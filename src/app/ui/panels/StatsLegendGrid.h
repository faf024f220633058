// StatsLegendGrid: the Stats page's container legend: one item per container (a rounded colour swatch, its label
// and the first 12 characters of its id) in a grid of as many columns as the caller asks. It keeps its items
// between ticks and changes only what differs: a tick with the same containers touches no widget, a new or gone
// container adds or removes the last item and lays the grid out again. Main thread only.
//   legend->show(statsLegend(history, theme.chartPalette()), Qt::black, 3);
#pragma once

#include "app/ui/panels/StatsLegend.h"

#include <QColor>
#include <QWidget>

#include <optional>
#include <vector>

class QGridLayout;
class QLabel;

namespace pallinor {

class StatsLegendGrid : public QWidget {
    Q_OBJECT

public:
    explicit StatsLegendGrid(QWidget* parent = nullptr);

    void show(const std::vector<StatsLegendEntry>& entries, const QColor& textColor, int columns);

private:
    struct Item {
        QWidget* widget;
        QLabel* swatch;
        QLabel* label;
        QLabel* id;
        std::optional<StatsLegendEntry> shown;
    };

    Item makeItem(std::size_t position);
    void showEntry(Item& item, const StatsLegendEntry& entry);
    void applyTextColor(Item& item);

    QGridLayout* grid_;
    std::vector<Item> items_;
    QColor textColor_;
    int columns_ = 0;
};

} // namespace pallinor
