// StatsChartCard: one card of the Stats page: a titled line chart of one metric for every container, with a
// legend of its line styles. Each container and series pair keeps its line series, which draw its samples' point
// symbols too, for as long as the container is shown: one per run of samples, as a pause longer than twice the
// update interval breaks the line. A tick replaces their points, and a container gone from the history loses its
// series. Lines are 2 points wide (3 under increased contrast) with butt caps, a second series dashed 6,4 points;
// each sample is a point symbol of size 18 whose shape follows the container's label. Y labels come through the
// card's format, at values they name exactly; x labels are times of day on whole steps of seconds, minutes or hours,
// as many as fit whole, so each reads the time it stands at and no two read the same. Main thread only.
//   auto* disk = new StatsChartCard("Disk", {{"Read", {}}, {"Write", {6, 4}}}, definitions, byteCountFormat, this);
//   disk->show(legend, state.statsHistory(), theme.increaseContrast, state.statsUpdateIntervalSeconds());
#pragma once

#include "app/model/ContainerStatsSnapshot.h"
#include "app/ui/panels/StatsFormatting.h"
#include "app/ui/panels/StatsLegend.h"

#include <QColor>
#include <QImage>
#include <QPen>
#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class QChart;
class QChartView;
class QCategoryAxis;
class QDateTimeAxis;
class QLineSeries;

namespace pallinor {

struct StatsSeriesDefinition {
    std::string id;
    std::string title;
    std::vector<double> dash; // points: dash, gap, ...; empty is solid
    std::function<double(const ContainerStatsSnapshot&)> value;
};

struct StatsMetricLegend {
    std::string title;
    std::vector<double> dash;
};

class StatsChartCard : public QWidget {
    Q_OBJECT

public:
    StatsChartCard(const QString& title, std::vector<StatsMetricLegend> metricLegend,
                   std::vector<StatsSeriesDefinition> definitions, const StatsValueFormat& format,
                   QWidget* parent = nullptr);

    void show(const std::vector<StatsLegendEntry>& containers, const std::vector<ContainerStatsSnapshot>& history,
              bool increaseContrast, double intervalSeconds);

    QChartView* chartView() const { return view_; }
    // The series keys drawn ("<id>-disk-read", ...), in no particular order.
    std::vector<std::string> seriesKeys() const;
    // The first line of a key, and all of them, one per run of samples without a long pause.
    QLineSeries* lineSeries(const std::string& key) const;
    std::vector<QLineSeries*> lineSegments(const std::string& key) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    static constexpr int maximumTimeLabels = 6;

    struct Series {
        std::vector<QLineSeries*> segments;
        // What the series was last styled with, so a tick restyles only a series whose look changed.
        QColor color;
        int shape = -1;
        double width = 0;
        QPen pen;
        QImage symbol;
    };

    // Makes or removes lines until the series has `count`, new ones in its style; all restyled when it changed.
    void fitSegments(Series& series, std::size_t count, bool restyled);
    void fitTimeLabels(double plotWidth);
    // The time axis over the span at whole steps, as many ticks as fit; whether it shows them already.
    void showTimeTicks();
    bool showsTimeTicks() const;
    void applyAxisColors();

    std::vector<StatsSeriesDefinition> definitions_;
    StatsValueFormat format_;
    QChart* chart_;
    QChartView* view_;
    QDateTimeAxis* timeAxis_;
    QCategoryAxis* valueAxis_;
    std::map<std::string, Series> series_;
    // The samples' times (milliseconds since the epoch) that the time axis spans, and how many labels fit.
    std::pair<qint64, qint64> timeSpan_{};
    int timeLabelsThatFit_ = maximumTimeLabels;
    bool increaseContrast_ = false;
};

} // namespace pallinor
