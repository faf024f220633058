#include "app/ui/panels/StatsChartCard.h"

#include "app/ui/kit/ThemeColors.h"
#include "app/ui/panels/StatsFormatting.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace pallinor {

namespace {

constexpr int symbolSize = 18;
// The least space between two time labels, in points.
constexpr double timeLabelGap = 16;
constexpr double cornerRadius = 10;

// The point symbol of the n-th label: circle, square, triangle, diamond, pentagon, cross, then again.
QImage symbolImage(int shape, const QColor& color) {
    QImage image(symbolSize, symbolSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const QRectF box(3, 3, symbolSize - 6, symbolSize - 6);
    const QPointF centre = box.center();
    const auto polygon = [&](int corners, double turn) {
        QPolygonF points;
        for (int i = 0; i < corners; ++i) {
            const double angle = turn + 2 * M_PI * i / corners;
            points << centre + QPointF(std::cos(angle), std::sin(angle)) * box.width() / 2;
        }
        return points;
    };
    switch (shape) {
    case 0:
        painter.drawEllipse(box);
        break;
    case 1:
        painter.drawRect(box);
        break;
    case 2:
        painter.drawPolygon(polygon(3, -M_PI / 2));
        break;
    case 3:
        painter.drawPolygon(polygon(4, 0));
        break;
    case 4:
        painter.drawPolygon(polygon(5, -M_PI / 2));
        break;
    default:
        painter.setPen(QPen(color, 3, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(box.topLeft(), box.bottomRight());
        painter.drawLine(box.topRight(), box.bottomLeft());
        break;
    }
    return image;
}

// The smallest centred square that keeps every pixel of the symbol: drawn centred on the sample as the whole
// image would be, it lands on the same pixels, and each of the many draws per repaint blends fewer empty ones.
QImage croppedToSymbol(const QImage& image) {
    int margin = (image.width() - 1) / 2;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0) {
                margin = std::min({margin, x, y, image.width() - 1 - x, image.height() - 1 - y});
            }
        }
    }
    return image.copy(margin, margin, image.width() - 2 * margin, image.height() - 2 * margin);
}

int labelNumber(const std::string& label) {
    return label.size() > 1 ? std::max(0, std::atoi(label.c_str() + 1) - 1) : 0;
}

// Qt counts dash lengths in pen widths.
QPen linePen(const QColor& color, const std::vector<double>& dash, double width) {
    QPen pen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    if (!dash.empty()) {
        QList<qreal> pattern;
        for (const double length : dash) {
            pattern << length / width;
        }
        pen.setDashPattern(pattern);
    }
    return pen;
}

QString timeOfDayFormat() {
    QString format = QLocale().timeFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1Char('s'))) {
        format.replace(QLatin1String("mm"), QLatin1String("mm:ss"));
    }
    return format;
}

struct TimeAxisTicks {
    qint64 first;
    qint64 last;
    int count;
};

qint64 floorDivision(qint64 value, qint64 divisor) {
    return value / divisor - (value % divisor < 0 ? 1 : 0);
}

qint64 ceilDivision(qint64 value, qint64 divisor) {
    return -floorDivision(-value, divisor);
}

// Ticks on whole seconds, the step never finer than the second the labels name, so each label reads the time it
// stands at and no two read the same. Both ends of the span rounded out to the second widen the axis least; a round
// step (on whole steps of local time, so an hour falls on the hour where the zone is half an hour off UTC) adds
// labels between them where the plot holds them and the axis grows by at most half again.
TimeAxisTicks timeAxisTicks(qint64 from, qint64 to, int labelsThatFit) {
    static constexpr std::array<qint64, 18> stepSeconds{1,   2,   5,    10,   15,   30,    60,    120,   300,
                                                        600, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400};
    const qint64 offset = QDateTime::fromMSecsSinceEpoch(from).offsetFromUtc() * qint64{1000};
    const auto ticksAt = [&](qint64 step) {
        const qint64 first = floorDivision(from + offset, step);
        const qint64 last = std::max(ceilDivision(to + offset, step), first + 1);
        return TimeAxisTicks{first * step - offset, last * step - offset, static_cast<int>(last - first + 1)};
    };
    TimeAxisTicks ends = ticksAt(1000);
    ends.count = 2;
    for (const qint64 seconds : stepSeconds) {
        if (const TimeAxisTicks ticks = ticksAt(seconds * 1000); ticks.count <= labelsThatFit) {
            const bool closeToTheSpan = 2 * (ticks.last - ticks.first) <= 3 * (ends.last - ends.first);
            return ticks.count > 2 && closeToTheSpan ? ticks : ends;
        }
    }
    return ends;
}

struct ValueAxisLabels {
    double first;
    double last;
    QStringList labels;
    QList<double> positions;
};

// Labels at rounded positions: steps of 1, 2 or 5 times a power of ten, about five of them, and never finer than
// the format names exactly, so that each label stands at the value it reads.
ValueAxisLabels valueAxisLabels(double low, double high, const StatsValueFormat& format) {
    if (low == high) {
        // Counts are never negative: a flat line at zero or above keeps its axis from going below zero.
        low = low >= 0 ? std::max(0.0, low - 1) : low - 1;
        high += 1;
    }
    const double rough = (high - low) / 5;
    const double power = std::pow(10, std::floor(std::log10(rough)));
    double step = power * (rough / power < 1.5 ? 1 : rough / power < 3.5 ? 2 : rough / power < 7.5 ? 5 : 10);
    double firstIndex = std::floor(low / step);
    double lastIndex = std::ceil(high / step);
    // A coarser step widens the range, whose larger end may call for a coarser step again.
    while (true) {
        const double largest = std::max(std::fabs(firstIndex * step), std::fabs(lastIndex * step));
        const double finest = format.resolution(largest);
        if (step >= finest) {
            break;
        }
        step = finest;
        firstIndex = std::floor(low / step);
        lastIndex = std::ceil(high / step);
    }
    ValueAxisLabels axis{firstIndex * step, lastIndex * step, {}, {}};
    int unnamed = 0;
    for (double index = firstIndex; index <= lastIndex; ++index) {
        const double at = index * step;
        const auto text = statsValueText(at, format.text);
        // Category labels must differ; a value without text keeps its grid line under an invisible name.
        axis.labels << (text ? QString::fromStdString(*text) : QString(++unnamed, QChar(0x200B)));
        axis.positions << at;
    }
    return axis;
}

// Most ticks keep the rounded range, and the axis is left alone.
bool axisShows(QCategoryAxis& axis, const ValueAxisLabels& wanted) {
    bool same = axis.categoriesLabels() == wanted.labels && axis.min() == wanted.first && axis.max() == wanted.last;
    for (qsizetype i = 0; same && i < wanted.labels.size(); ++i) {
        same = axis.endValue(wanted.labels[i]) == wanted.positions[i];
    }
    return same;
}

void setAxisLabels(QCategoryAxis& axis, const ValueAxisLabels& wanted) {
    for (const QString& label : axis.categoriesLabels()) {
        axis.remove(label);
    }
    axis.setStartValue(wanted.first);
    axis.setRange(wanted.first, wanted.last);
    for (qsizetype i = 0; i < wanted.labels.size(); ++i) {
        axis.append(wanted.labels[i], wanted.positions[i]);
    }
}

QWidget* metricLegendEntry(const StatsMetricLegend& entry, QWidget* parent) {
    auto* widget = new QWidget(parent);
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* sample = new QLabel(widget);
    QPixmap pixmap(18, 8);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(linePen(secondaryTextColor(parent), entry.dash, 2));
    painter.drawLine(QPointF(0, 4), QPointF(18, 4));
    painter.end();
    sample->setPixmap(pixmap);
    layout->addWidget(sample);
    auto* title = new QLabel(QString::fromStdString(entry.title), widget);
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    layout->addWidget(title);
    return widget;
}

} // namespace

StatsChartCard::StatsChartCard(const QString& title, std::vector<StatsMetricLegend> metricLegend,
                               std::vector<StatsSeriesDefinition> definitions, const StatsValueFormat& format,
                               QWidget* parent)
    : QWidget(parent)
    , definitions_(std::move(definitions))
    , format_(format)
    , chart_(new QChart)
    , timeAxis_(new QDateTimeAxis)
    , valueAxis_(new QCategoryAxis) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    auto* header = new QHBoxLayout;
    auto* heading = new QLabel(title, this);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    heading->setFont(headingFont);
    header->addWidget(heading);
    header->addStretch(1);
    for (const StatsMetricLegend& entry : metricLegend) {
        header->addWidget(metricLegendEntry(entry, this));
    }
    layout->addLayout(header);

    chart_->setAnimationOptions(QChart::NoAnimation);
    chart_->legend()->hide();
    chart_->setBackgroundVisible(false);
    timeAxis_->setFormat(timeOfDayFormat());
    // The chart lays itself out even while the page keeps the card hidden, and a time axis laid out over an empty
    // range gets no room for labels and is never measured again: the card would draw no time labels and no grid
    // lines for as long as it lives. It starts over the last minute; later ranges are real ones too.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    timeSpan_ = {now - 60'000, now};
    showTimeTicks();
    connect(chart_, &QChart::plotAreaChanged, this, [this](const QRectF& area) { fitTimeLabels(area.width()); });
    valueAxis_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    chart_->addAxis(timeAxis_, Qt::AlignBottom);
    chart_->addAxis(valueAxis_, Qt::AlignLeft);
    view_ = new QChartView(chart_, this);
    view_->setRenderHint(QPainter::Antialiasing);
    view_->setMinimumHeight(240);
    // The card's background shows through the plot.
    view_->viewport()->setAutoFillBackground(false);
    layout->addWidget(view_, 1);
    applyAxisColors();
}

// The chart's own theme is light whatever the window: its labels and grid take the card's colours instead.
void StatsChartCard::applyAxisColors() {
    const QColor text = palette().color(QPalette::WindowText);
    const QColor grid = separatorColor(this);
    for (QAbstractAxis* axis : {static_cast<QAbstractAxis*>(timeAxis_), static_cast<QAbstractAxis*>(valueAxis_)}) {
        axis->setLabelsColor(text);
        axis->setLinePenColor(grid);
        axis->setGridLineColor(grid);
    }
}

void StatsChartCard::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        applyAxisColors();
    }
}

void StatsChartCard::show(const std::vector<StatsLegendEntry>& containers,
                          const std::vector<ContainerStatsSnapshot>& history, bool increaseContrast,
                          double intervalSeconds) {
    std::map<std::string, std::vector<const ContainerStatsSnapshot*>> samplesByContainer;
    for (const ContainerStatsSnapshot& sample : history) {
        samplesByContainer[sample.containerID].push_back(&sample);
    }
    if (increaseContrast != increaseContrast_) {
        increaseContrast_ = increaseContrast;
        update();
    }
    // A pause longer than two intervals (the page was left, the runtime did not answer) is a gap in the line,
    // never a straight stroke across time without samples.
    const double longestJoinedStep = 2 * intervalSeconds * 1000;
    const double width = increaseContrast ? 3 : 2;
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    double earliest = low;
    double latest = high;
    std::map<std::string, Series> kept;
    std::vector<std::pair<QLineSeries*, QList<QPointF>>> points;
    for (const StatsLegendEntry& container : containers) {
        const QColor color = toQColor(container.color);
        const auto& samples = samplesByContainer[container.containerID];
        for (const StatsSeriesDefinition& definition : definitions_) {
            const std::string key = container.containerID + "-" + definition.id;
            auto found = series_.find(key);
            if (found == series_.end()) {
                found = series_.emplace(key, Series{}).first;
            }
            Series& series = found->second;
            const int shape = labelNumber(container.label) % 6;
            const bool restyled = series.color != color || series.width != width || series.shape != shape;
            if (restyled) {
                series.pen = linePen(color, definition.dash, width);
                series.symbol = croppedToSymbol(symbolImage(shape, color));
                series.color = color;
                series.shape = shape;
                series.width = width;
            }
            std::vector<QList<QPointF>> runs;
            double previous = 0;
            for (const ContainerStatsSnapshot* sample : samples) {
                const double x = sample->timestamp.unixSeconds() * 1000;
                const double y = definition.value(*sample);
                if (runs.empty() || x - previous > longestJoinedStep) {
                    runs.emplace_back();
                }
                runs.back() << QPointF(x, y);
                previous = x;
                low = std::min(low, y);
                high = std::max(high, y);
                earliest = std::min(earliest, x);
                latest = std::max(latest, x);
            }
            fitSegments(series, runs.size(), restyled);
            for (std::size_t run = 0; run < runs.size(); ++run) {
                points.emplace_back(series.segments[run], std::move(runs[run]));
            }
            kept.emplace(key, std::move(series));
            series_.erase(found);
        }
    }
    for (auto& [key, gone] : series_) {
        fitSegments(gone, 0, false);
    }
    series_ = std::move(kept);
    if (earliest <= latest) {
        const double margin = earliest == latest ? 1000 : 0;
        timeSpan_ = {static_cast<qint64>(std::floor(earliest - margin)),
                     static_cast<qint64>(std::ceil(latest + margin))};
        const ValueAxisLabels labels = valueAxisLabels(low, high, format_);
        const bool valuesMoved = !axisShows(*valueAxis_, labels);
        if (valuesMoved || !showsTimeTicks()) {
            // An axis change lays out every series at once, each again when its points are replaced: emptied
            // first, each series is laid out once per tick.
            for (const auto& [line, values] : points) {
                line->clear();
            }
            showTimeTicks();
            if (valuesMoved) {
                setAxisLabels(*valueAxis_, labels);
            }
        }
    }
    for (const auto& [line, values] : points) {
        line->replace(values);
    }
}

void StatsChartCard::fitSegments(Series& series, std::size_t count, bool restyled) {
    while (series.segments.size() > count) {
        chart_->removeSeries(series.segments.back());
        delete series.segments.back();
        series.segments.pop_back();
    }
    const auto style = [&series](QLineSeries* line) {
        line->setPen(series.pen);
        line->setLightMarker(series.symbol);
        line->setMarkerSize(series.symbol.width());
    };
    if (restyled) {
        std::ranges::for_each(series.segments, style);
    }
    while (series.segments.size() < count) {
        // The line draws its own point symbols: a scatter series would make one scene item per sample.
        auto* line = new QLineSeries;
        line->setPointsVisible(true);
        chart_->addSeries(line);
        line->attachAxis(timeAxis_);
        line->attachAxis(valueAxis_);
        style(line);
        series.segments.push_back(line);
    }
}

// As many time labels as fit the plot's width whole, up to six: a label is never cut short. The chart cuts a
// label to the plot's width divided by the number of labels, whatever the space between the ticks.
void StatsChartCard::fitTimeLabels(double plotWidth) {
    const QFontMetricsF metrics(timeAxis_->labelsFont());
    const QString widest = QLocale().toString(QDateTime(QDate(2000, 1, 1), QTime(23, 58, 58)), timeAxis_->format());
    const double room = metrics.horizontalAdvance(widest) + timeLabelGap;
    timeLabelsThatFit_ = std::clamp(static_cast<int>(plotWidth / room), 2, maximumTimeLabels);
    showTimeTicks();
}

bool StatsChartCard::showsTimeTicks() const {
    const TimeAxisTicks ticks = timeAxisTicks(timeSpan_.first, timeSpan_.second, timeLabelsThatFit_);
    return timeAxis_->tickCount() == ticks.count && timeAxis_->min().toMSecsSinceEpoch() == ticks.first &&
           timeAxis_->max().toMSecsSinceEpoch() == ticks.last;
}

void StatsChartCard::showTimeTicks() {
    const TimeAxisTicks ticks = timeAxisTicks(timeSpan_.first, timeSpan_.second, timeLabelsThatFit_);
    if (timeAxis_->tickCount() != ticks.count) {
        timeAxis_->setTickCount(ticks.count);
    }
    const QDateTime first = QDateTime::fromMSecsSinceEpoch(ticks.first);
    const QDateTime last = QDateTime::fromMSecsSinceEpoch(ticks.last);
    if (timeAxis_->min() != first || timeAxis_->max() != last) {
        timeAxis_->setRange(first, last);
    }
}

// The control background within corners of radius 10, outlined in the separator colour, 1.5 points wide under
// increased contrast. The contents sit 16 points inside, clear of the corners.
void StatsChartCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double outline = increaseContrast_ ? 1.5 : 1;
    const QRectF shape = QRectF(rect()).adjusted(outline / 2, outline / 2, -outline / 2, -outline / 2);
    painter.setPen(QPen(separatorColor(this), outline));
    painter.setBrush(controlBackgroundColor(this));
    painter.drawRoundedRect(shape, cornerRadius, cornerRadius);
}

std::vector<std::string> StatsChartCard::seriesKeys() const {
    std::vector<std::string> keys;
    for (const auto& [key, series] : series_) {
        keys.push_back(key);
    }
    return keys;
}

QLineSeries* StatsChartCard::lineSeries(const std::string& key) const {
    const std::vector<QLineSeries*> segments = lineSegments(key);
    return segments.empty() ? nullptr : segments.front();
}

std::vector<QLineSeries*> StatsChartCard::lineSegments(const std::string& key) const {
    const auto found = series_.find(key);
    return found == series_.end() ? std::vector<QLineSeries*>{} : found->second.segments;
}

} // namespace pallinor
