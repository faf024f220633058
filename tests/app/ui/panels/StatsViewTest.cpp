// The Stats page over a state without a runtime: the value texts, the legend's order and colours, the empty
// state, and cards that keep one series, line and point symbols, per container and series between ticks.
#include "app/ui/panels/StatsView.h"

#include "app/ui/kit/EmptyStateView.h"
#include "app/ui/kit/ThemeColors.h"
#include "app/ui/panels/StatsChartCard.h"
#include "app/ui/panels/StatsFormatting.h"
#include "app/ui/panels/StatsLegend.h"

#include "app/state/AppStateTestSupport.h"
#include "support/ui/FindById.h"
#include "support/ui/Screenshot.h"

#include <QCategoryAxis>
#include <QChartView>
#include <QLabel>
#include <QLineSeries>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pallinor::test {
namespace {

ContainerStatsSnapshot sample(std::string id, double seconds, std::int64_t value) {
    return {.id = UUID::random(),
            .timestamp = Date::fromUnixSeconds(1'765'000'000 + seconds),
            .containerID = std::move(id),
            .blockReadBytes = value,
            .blockWriteBytes = value / 2,
            .cpuUsageUsec = value * 10,
            .memoryUsageBytes = value * 1000,
            .networkRxBytes = value,
            .networkTxBytes = value * 3};
}

TEST(StatsFormattingTest, FormatsMicrosecondsInTheCLocale) {
    const std::vector<std::pair<double, std::string>> cases{{999, "999\u00B5s"},  {1000, "1.0ms"},
                                                            {999999, "1000.0ms"}, {1000000, "1.00s"},
                                                            {2.7, "2\u00B5s"},    {-5, "-5\u00B5s"}};
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(formatUsec(value), text) << value;
    }
    EXPECT_EQ(statsValueText(1499.9, formatBytes), "1 KB");
    EXPECT_EQ(statsValueText(std::nan(""), formatUsec), std::nullopt);
    EXPECT_EQ(statsValueText(1e19, formatBytes), std::nullopt);
    EXPECT_EQ(statsValueText(-9.3e18, formatBytes), std::nullopt);
}

TEST(StatsLegendTest, SortedIdsTakeThePaletteInTurnAndRepeatAfterItsEnd) {
    std::vector<ContainerStatsSnapshot> history{sample("b-first", 0, 1), sample("a-second", 0, 1)};
    const AccessibleTheme normal;
    std::vector<StatsLegendEntry> legend = statsLegend(history, normal.chartPalette());
    ASSERT_EQ(legend.size(), 2u);
    EXPECT_EQ(legend[0].containerID, "a-second");
    EXPECT_EQ(legend[0].label, "C1");
    EXPECT_EQ(legend[0].color, normal.chartPalette()[0]);

    history.clear();
    for (int i = 0; i < 13; ++i) {
        history.push_back(sample("c" + std::string(1, static_cast<char>('a' + i)), 0, 1));
    }
    legend = statsLegend(history, normal.chartPalette());
    EXPECT_EQ(legend[12].color, legend[0].color);
    EXPECT_NE(legend[11].color, legend[0].color);
    const AccessibleTheme contrast{.increaseContrast = true};
    legend = statsLegend(history, contrast.chartPalette());
    EXPECT_EQ(legend[8].color, legend[0].color);
}

// Pixels within a small distance of `colour`: the line and point symbols of the container that has it.
int pixelsOfColour(const QImage& image, const QColor& colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            count += std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
                         std::abs(pixel.blue() - colour.blue()) <
                     40;
        }
    }
    return count;
}

class StatsViewTest : public AppStateTest {
protected:
    void SetUp() override { state_ = makeState(); }
    std::unique_ptr<AppState> state_;
};

TEST_F(StatsViewTest, NoSamplesShowTheEmptyStateAndTheStepperItsInterval) {
    StatsView page(*state_);
    page.show();
    auto* empty = page.findChild<EmptyStateView*>();
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isVisible());
    const std::vector<QString> texts = [&] {
        std::vector<QString> all;
        for (const QLabel* label : empty->findChildren<QLabel*>()) {
            all.push_back(label->text());
        }
        return all;
    }();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "No Stats Available"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        "Run one or more containers, then refresh or wait for the next stats interval."),
              texts.end());
    auto* stepper = findWidgetById<QSpinBox>("stats.interval", &page);
    ASSERT_TRUE(stepper);
    EXPECT_EQ(stepper->text(), "Update interval: 5s");
    EXPECT_EQ(stepper->minimum(), 5);
    EXPECT_EQ(stepper->maximum(), 600);
    EXPECT_FALSE(findWidgetById<QWidget>("stats.lastRefresh", &page)->isVisible());
}

TEST_F(StatsViewTest, AFlatLineOfCountsKeepsItsValueAxisAtZeroOrAbove) {
    state_->setStatsHistory({sample("web", 0, 0)});
    StatsView page(*state_);
    page.show();
    for (StatsChartCard* card : page.cards()) {
        const QList<QAbstractAxis*> axes = card->chartView()->chart()->axes(Qt::Vertical);
        ASSERT_EQ(axes.size(), 1);
        const auto* values = qobject_cast<QCategoryAxis*>(axes.front());
        ASSERT_TRUE(values);
        EXPECT_GE(values->min(), 0.0);
        EXPECT_GT(values->max(), 0.0);
    }
}

TEST_F(StatsViewTest, CardsKeepTheirSeriesAcrossTicksAndDropAVanishedContainer) {
    state_->setStatsHistory({sample("web", 0, 100), sample("db", 0, 50)});
    StatsView page(*state_);
    page.resize(900, 800);
    page.show();
    StatsChartCard* disk = page.cards()[0];
    QLineSeries* webRead = disk->lineSeries("web-disk-read");
    ASSERT_TRUE(webRead);
    EXPECT_EQ(webRead->count(), 1) << "one sample: a point, no line";
    const QColor blue = toQColor(accessibleTheme(&page).chartPalette()[0]);
    EXPECT_GT(pixelsOfColour(disk->chartView()->grab().toImage(), blue), 20) << "a lone sample draws its symbol";
    EXPECT_EQ(disk->seriesKeys().size(), 4u);
    EXPECT_EQ(disk->lineSeries("web-disk-write")->pen().dashPattern(), (QList<qreal>{3, 2}));
    EXPECT_EQ(webRead->pen().capStyle(), Qt::FlatCap);

    state_->setStatsHistory({sample("web", 0, 100), sample("web", 5, 300)});
    EXPECT_EQ(disk->lineSeries("web-disk-read"), webRead) << "the series is kept, its points replaced";
    EXPECT_EQ(webRead->count(), 2);
    EXPECT_EQ(disk->lineSeries("db-disk-read"), nullptr);
    EXPECT_EQ(disk->seriesKeys().size(), 2u);

    EXPECT_GT(pixelsOfColour(disk->chartView()->grab().toImage(), blue), 20)
        << "the line and its points are drawn in the container's colour";
    saveScreenshot(page, "stats-page-one-container");
}

} // namespace
} // namespace pallinor::test
