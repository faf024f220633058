// The Stats page over a state without a runtime: the value texts (also under a comma-decimal locale), the legend's
// order and colours, the empty state, cards that keep one series, line and point symbols, per container and series
// between ticks, and charts that tell the truth: value labels at the values they read, no line across a pause.
#include "app/ui/panels/StatsView.h"

#include "app/ui/kit/EmptyStateView.h"
#include "app/ui/kit/ThemeColors.h"
#include "app/ui/panels/StatsChartCard.h"
#include "app/ui/panels/StatsFormatting.h"
#include "app/ui/panels/StatsLegend.h"

#include "app/state/AppStateTestSupport.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"
#include "support/ui/FindById.h"
#include "support/ui/Screenshot.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QLineSeries>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace pallinor::test {
namespace {

// Checks the Stats page from its number formatting up to the pixels the charts draw. Samples built
// around a fixed time feed three levels: the formatting and legend functions alone, a single chart
// card showing only received bytes, and the whole page, which redraws when its state gets a new
// history. Series are looked up by container id plus a suffix, so the ids in samples, legends and
// lookups have to agree. The axis tests read the chart's scene after the event loop has laid it
// out, which is why they poll until the labels match before checking them.
ContainerStatsSnapshot sample(std::string id, double seconds, std::int64_t value) {
    // One value drives the counters by different factors, so a mixed-up field shows: 100 gives 100
    // bytes read, 50 written, 1000 microseconds of CPU, 100000 bytes of memory, 100 received and
    // 300 sent. The halving is integer division, so a value of 1 writes 0.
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

// A comma-decimal locale (de_DE) compiled into a folder of the test's own and made the process locale, as the Qt
// application makes the desktop's; the C locale comes back when it goes.
class CommaDecimalLocale {
public:
    // The steps depend on each other: the locale is compiled into the folder, LOCPATH then points
    // the C library at that folder, and only after that can setlocale find it by name.
    CommaDecimalLocale() {
        const std::string command =
            "localedef -c -i de_DE -f UTF-8 '" + (folder_.path() / "de_DE.UTF-8").string() + "' > /dev/null 2>&1";
        // A nonzero exit status leaves compiled_ false, and the locale then counts as inactive.
        compiled_ = std::system(command.c_str()) == 0;
        ::setenv("LOCPATH", folder_.path().c_str(), 1);
        // The short circuit skips setlocale when compiling failed, so a de_DE installed on the
        // machine cannot stand in for the one made here. setlocale returns null for a locale it
        // cannot load.
        active_ = compiled_ && std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    }
    // The body runs before the members are destroyed, so the process has left the locale before
    // its folder goes.
    ~CommaDecimalLocale() { std::setlocale(LC_ALL, "C"); }
    CommaDecimalLocale(const CommaDecimalLocale&) = delete;
    CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;

    // Asks the C library for the decimal point as well, since a locale that loaded but still
    // writes a point would make the second round of checks prove nothing.
    bool active() const { return active_ && std::string(std::localeconv()->decimal_point) == ","; }

private:
    TemporaryDirectory folder_;
    // Declared after folder_, so it is destroyed first, while the folder that LOCPATH names is
    // still held.
    ScopedEnvironment locPath_{"LOCPATH"};
    bool compiled_ = false;
    bool active_ = false;
};

// Kept apart from the test so that the same expectations run twice, once before and once under the
// comma-decimal locale.
void expectValueTexts() {
    const std::vector<std::pair<double, std::string>> cases{
        {999, "999\u00B5s"}, {1000, "1.0ms"},   {999999, "1000.0ms"}, {1000000, "1.00s"},
        {1500000, "1.50s"},  {2.7, "2\u00B5s"}, {-5, "-5\u00B5s"}};
    // The unit is chosen before rounding: 999999 is still below a second, so it is divided to
    // 999.999 and reads 1000.0ms. Microseconds drop their fraction, so 2.7 reads 2, and a negative
    // value stays in microseconds.
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(formatUsec(value), text) << value;
    }
    // Units are powers of 1000, and kilobytes are whole: 1499.9 bytes is 1.4999 KB and reads 1 KB.
    // Megabytes keep a tenth only when it is not zero, hence 1.5 MB but 2 MB.
    EXPECT_EQ(statsValueText(1499.9, formatBytes), "1 KB");
    EXPECT_EQ(formatBytes(1'500'000), "1.5 MB");
    EXPECT_EQ(formatBytes(2'000'000), "2 MB");
    // Values without a usable number give no text at all. A signed 64-bit integer ends near
    // 9.22e18 on either side, so 1e19 and -9.3e18 both fall outside it.
    EXPECT_EQ(statsValueText(std::nan(""), formatUsec), std::nullopt);
    EXPECT_EQ(statsValueText(1e19, formatBytes), std::nullopt);
    EXPECT_EQ(statsValueText(-9.3e18, formatBytes), std::nullopt);
}

TEST(StatsFormattingTest, FormatsWithAPointWhateverTheProcessLocale) {
    expectValueTexts();
    const CommaDecimalLocale german;
    // Fails rather than skips when the locale is not active, because the second round would
    // otherwise repeat the first one unnoticed.
    ASSERT_TRUE(german.active()) << "localedef could not make de_DE.UTF-8 (the locales package is missing)";
    expectValueTexts();
}

TEST(StatsLegendTest, SortedIdsTakeThePaletteInTurnAndRepeatAfterItsEnd) {
    // The history is deliberately out of order: a-second comes later but sorts first, so it has to
    // take label C1 and the first colour.
    std::vector<ContainerStatsSnapshot> history{sample("b-first", 0, 1), sample("a-second", 0, 1)};
    const AccessibleTheme normal;
    std::vector<StatsLegendEntry> legend = statsLegend(history, normal.chartPalette());
    ASSERT_EQ(legend.size(), 2u);
    EXPECT_EQ(legend[0].containerID, "a-second");
    EXPECT_EQ(legend[0].label, "C1");
    EXPECT_EQ(legend[0].color, normal.chartPalette()[0]);

    history.clear();
    for (int i = 0; i < 13; ++i) {
        // Gives the ids ca to cm, already in sorted order, so an entry's index in the legend
        // equals its index in the history.
        history.push_back(sample("c" + std::string(1, static_cast<char>('a' + i)), 0, 1));
    }
    legend = statsLegend(history, normal.chartPalette());
    // Index 12 is back at the first colour while index 11 is not, which places the start of a new
    // round exactly at the thirteenth container.
    EXPECT_EQ(legend[12].color, legend[0].color);
    EXPECT_NE(legend[11].color, legend[0].color);
    const AccessibleTheme contrast{.increaseContrast = true};
    // The same thirteen containers under increased contrast: this palette begins again earlier, so
    // index 8 already repeats index 0.
    legend = statsLegend(history, contrast.chartPalette());
    EXPECT_EQ(legend[8].color, legend[0].color);
}

// Pixels within a small distance of `colour`: the line and point symbols of the container that has it.
int pixelsOfColour(const QImage& image, const QColor& colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Adds one when the differences of the three channels sum to less than 40. A pixel off
            // by 10 in each channel sums to 30 and counts; one off by 20 in two channels sums to
            // 40 and does not.
            count += std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
                         std::abs(pixel.blue() - colour.blue()) <
                     40;
        }
    }
    return count;
}

// Gives each test a fresh state. The tests build their pages as local variables, so a page is
// destroyed before the state it was given.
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
        // Gathers the texts of the labels below the empty state, so the checks hold whatever the
        // order or nesting of those labels.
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
    // The text of a spin box includes its prefix and suffix, so this checks the wording around the
    // number as well as the starting value of 5.
    EXPECT_EQ(stepper->text(), "Update interval: 5s");
    EXPECT_EQ(stepper->minimum(), 5);
    EXPECT_EQ(stepper->maximum(), 600);
    EXPECT_FALSE(findWidgetById<QWidget>("stats.lastRefresh", &page)->isVisible());
}

TEST_F(StatsViewTest, AFlatLineOfCountsKeepsItsValueAxisAtZeroOrAbove) {
    // With a single sample of zeros the data range is 0 to 0. The axis needs some height to draw,
    // but widening it evenly on both sides would put negative counts on it, so the lower end must
    // stay at zero or above and the upper end must rise.
    state_->setStatsHistory({sample("web", 0, 0)});
    StatsView page(*state_);
    page.show();
    for (StatsChartCard* card : page.cards()) {
        const QList<QAbstractAxis*> axes = card->chartView()->chart()->axes(Qt::Vertical);
        ASSERT_EQ(axes.size(), 1);
        // A category axis is also a value axis in Qt Charts, which is where min and max come from.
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
    // The first colour goes to the first id in sorted order. With both containers present that is
    // db, so the first pixel check sees db's lone point; once db has gone, web moves up to this
    // colour and the later check sees web's line.
    const QColor blue = toQColor(accessibleTheme(&page).chartPalette()[0]);
    EXPECT_GT(pixelsOfColour(disk->chartView()->grab().toImage(), blue), 20) << "a lone sample draws its symbol";
    // Two containers with a read and a write series each make four keys; after db vanishes two are
    // left.
    EXPECT_EQ(disk->seriesKeys().size(), 4u);
    // Dash lengths count in pen widths: three drawn, two skipped. This marks writes where reads
    // share the container's colour.
    EXPECT_EQ(disk->lineSeries("web-disk-write")->pen().dashPattern(), (QList<qreal>{3, 2}));
    EXPECT_EQ(webRead->pen().capStyle(), Qt::FlatCap);

    // Replaces the whole history, so db disappears by not being in it. The checks follow without
    // running the event loop, so the page has to update its cards within this call.
    state_->setStatsHistory({sample("web", 0, 100), sample("web", 5, 300)});
    EXPECT_EQ(disk->lineSeries("web-disk-read"), webRead) << "the series is kept, its points replaced";
    EXPECT_EQ(webRead->count(), 2);
    EXPECT_EQ(disk->lineSeries("db-disk-read"), nullptr);
    EXPECT_EQ(disk->seriesKeys().size(), 2u);

    EXPECT_GT(pixelsOfColour(disk->chartView()->grab().toImage(), blue), 20)
        << "the line and its points are drawn in the container's colour";
    saveScreenshot(page, "stats-page-one-container");
}

// One series, the samples' network Rx bytes.
std::vector<StatsSeriesDefinition> rxDefinitions() {
    // The key rx is joined to the container id, which is why the tests ask for web-rx.
    return {{"rx", "Rx", {}, [](const ContainerStatsSnapshot& s) {
                 return static_cast<double>(s.networkRxBytes);
             }}};
}

// A card of that series in the given format.
std::unique_ptr<StatsChartCard> rxCard(const StatsValueFormat& format) {
    // Made without a parent widget, so the returned pointer is the card's only owner.
    return std::make_unique<StatsChartCard>("Network", std::vector<StatsMetricLegend>{}, rxDefinitions(), format);
}

std::vector<ContainerStatsSnapshot> rxSamples(const std::vector<std::pair<double, std::int64_t>>& atAndValue) {
    std::vector<ContainerStatsSnapshot> history;
    for (const auto& [seconds, value] : atAndValue) {
        // Starts from a sample of zeros and sets only the received bytes, so nothing but the
        // plotted value varies. The samples keep the order they were given in.
        ContainerStatsSnapshot snapshot = sample("web", seconds, 0);
        snapshot.networkRxBytes = value;
        history.push_back(snapshot);
    }
    return history;
}

// The id has to match the one rxSamples writes, since the series is found by it.
const std::vector<StatsLegendEntry> webLegend{{"web", "C1", AccessibleTheme{}.chartPalette()[0]}};

TEST(StatsChartCardTest, ValueLabelsStandAtTheValuesTheyRead) {
    struct LabelCase {
        const char* name;
        const StatsValueFormat& format;
        std::int64_t low, high;
        std::vector<std::pair<QString, double>> labels;
    };
    // The distance between labels may not be finer than the text can express. For 0 to 1600 bytes,
    // a label at 1600 would round to 2 KB and stand 400 too low, so the labels go to 0, 1000 and
    // 2000. Likewise 1.000 to 1.004 seconds widens to 1.00s and 1.01s, one hundredth apart.
    const LabelCase cases[] = {
        {"kilobytes whole, never 2 KB at 1.6 KB",
         byteCountFormat,
         0,
         1600,
         {{"Zero KB", 0}, {"1 KB", 1000}, {"2 KB", 2000}}},
        {"megabytes in tenths", byteCountFormat, 1'230'000, 1'290'000, {{"1.2 MB", 1'200'000}, {"1.3 MB", 1'300'000}}},
        {"bytes under a kilobyte",
         byteCountFormat,
         0,
         400,
         {{"Zero KB", 0}, {"100 bytes", 100}, {"200 bytes", 200}, {"300 bytes", 300}, {"400 bytes", 400}}},
        {"seconds in hundredths", cpuTimeFormat, 1'000'000, 1'004'000, {{"1.00s", 1'000'000}, {"1.01s", 1'010'000}}},
    };
    for (const LabelCase& row : cases) {
        SCOPED_TRACE(row.name);
        const auto card = rxCard(row.format);
        card->show(webLegend, rxSamples({{0, row.low}, {5, row.high}}), false, 5);
        auto* axis = qobject_cast<QCategoryAxis*>(card->chartView()->chart()->axes(Qt::Vertical).front());
        ASSERT_TRUE(axis);
        std::vector<std::pair<QString, double>> shown;
        for (const QString& label : axis->categoriesLabels()) {
            // The end value of a category is the axis value that belongs to its label, so each
            // pair holds a text and the number it has to match.
            shown.emplace_back(label, axis->endValue(label));
        }
        // Compares the whole list in axis order, so a missing, additional or swapped label fails
        // as well as a misplaced one.
        EXPECT_EQ(shown, row.labels);
    }
}

TEST(StatsChartCardTest, APauseLongerThanTwoIntervalsBreaksTheLine) {
    const auto card = rxCard(byteCountFormat);
    // Ticks every 5 seconds, a 10-second step still joined, then the page was left for a minute and a half.
    card->show(webLegend, rxSamples({{0, 1}, {5, 2}, {15, 3}, {105, 4}, {110, 5}}), false, 5);
    // Counts the points of each unbroken piece, in the order the card returns the pieces.
    std::vector<int> runs;
    for (const QLineSeries* line : card->lineSegments("web-rx")) {
        runs.push_back(static_cast<int>(line->count()));
    }
    // With a 5-second interval the limit is 10 seconds. The steps are 5, 10, 90 and 5: the 10 is
    // still joined because the limit is inclusive, and the 90 splits the five points into three
    // and two.
    EXPECT_EQ(runs, (std::vector<int>{3, 2}));
    QLineSeries* first = card->lineSeries("web-rx");

    // A longer interval joins what was a pause; the first line is kept, the second goes.
    card->show(webLegend, rxSamples({{0, 1}, {5, 2}, {15, 3}, {105, 4}, {110, 5}}), false, 60);
    // At a 60-second interval the limit is 120 seconds, so the 90-second step is joined and one
    // line holds all five points.
    ASSERT_EQ(card->lineSegments("web-rx").size(), 1u);
    EXPECT_EQ(card->lineSeries("web-rx"), first);
    EXPECT_EQ(first->count(), 5);
}

// What the chart drew of its axes: the visible texts that read as a time of day, the other labels (the values),
// every visible text that was cut short, and the visible vertical and horizontal lines (grid lines and ticks).
struct DrawnAxes {
    QStringList times;
    QList<QPointF> timeCentres; // in the scene, one per time
    QStringList values;
    QStringList cut;
    int verticalLines = 0;
    int horizontalLines = 0;
    bool timesInsideTheView = true;
};

DrawnAxes drawnAxes(QChartView& view) {
    // Takes 13:09:05 as well as 1:09:05 PM. A text in another form, such as a time without
    // seconds, would be counted among the values instead.
    static const QRegularExpression timeOfDay(QStringLiteral("^\\d{1,2}:\\d{2}:\\d{2}( [AP]M)?$"));
    DrawnAxes drawn;
    // Sorts the scene's items by their concrete type. Hidden ones are skipped, so a label left out
    // for want of room counts as not drawn.
    for (QGraphicsItem* item : view.scene()->items()) {
        if (!item->isVisible()) {
            continue;
        }
        if (const auto* text = dynamic_cast<QGraphicsTextItem*>(item)) {
            const QString shown = text->toPlainText();
            // Tested before the time pattern, so a shortened time lands among the cut texts and
            // does not count as a readable time. Both the single ellipsis character and three dots
            // are recognised.
            if (shown.contains(QChar(0x2026)) || shown.endsWith(QStringLiteral("..."))) {
                drawn.cut << shown;
            } else if (timeOfDay.match(shown).hasMatch()) {
                drawn.times << shown;
                // Appended together with the text, so the same index in times and timeCentres
                // means the same label.
                drawn.timeCentres << text->sceneBoundingRect().center();
                const QRect onView = view.mapFromScene(text->sceneBoundingRect()).boundingRect();
                // Once one time label reaches outside the viewport, the flag stays false for the
                // rest of the walk.
                drawn.timesInsideTheView = drawn.timesInsideTheView && view.viewport()->rect().contains(onView);
            } else if (!shown.isEmpty()) {
                drawn.values << shown;
            }
        } else if (const auto* line = dynamic_cast<QGraphicsLineItem*>(item)) {
            // Exactly one of the two differences must be zero, so slanted lines and lines without
            // length are left out of both counts.
            drawn.verticalLines += line->line().dx() == 0 && line->line().dy() != 0 ? 1 : 0;
            drawn.horizontalLines += line->line().dy() == 0 && line->line().dx() != 0 ? 1 : 0;
        }
    }
    return drawn;
}

// As on the page: the card stands in a window before its first samples come, then the window takes every width;
// in a locale of 12-hour times and in one of 24-hour times. Both axes draw their labels, whole, and grid lines.
class StatsAxesTest : public ::testing::TestWithParam<QLocale::Language> {
protected:
    // Set before showCard builds the card, so the chart is created under the locale being tested.
    void SetUp() override { QLocale::setDefault(QLocale(GetParam(), QLocale::AnyTerritory)); }
    void TearDown() override { QLocale::setDefault(englishUS_); }

    // A Network card alone in a window of 360 by 320, shown.
    StatsChartCard* showCard() {
        // The window owns the layout and the card, which go with the fixture. Call this once per
        // test, since a widget can hold only one layout.
        auto* layout = new QVBoxLayout(&window);
        // Without margins the card is as wide as the window, so the widths the tests set are card
        // widths.
        layout->setContentsMargins(0, 0, 0, 0);
        auto* card = new StatsChartCard("Network", {}, rxDefinitions(), byteCountFormat, &window);
        layout->addWidget(card);
        window.resize(360, 320);
        window.show();
        return card;
    }

    QWidget window;

private:
    // Built with the fixture, before SetUp changes the default, so it holds the default locale of
    // that moment for TearDown to put back.
    const QLocale englishUS_;
};

TEST_P(StatsAxesTest, WholeLabelsAndGridLinesOnBothAxesAtEveryCardWidth) {
    StatsChartCard* card = showCard();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    std::vector<std::pair<double, std::int64_t>> minute;
    // Thirteen samples from 0 to 60 seconds, rising to 6000 bytes. Their spacing equals the
    // interval passed to show, so they form one unbroken line.
    for (int second = 0; second <= 60; second += 5) {
        minute.emplace_back(second, 100 * second);
    }
    card->show(webLegend, rxSamples(minute), false, 5);
    // Tries 43 widths on the same card, so each layout has to replace the labels of the width
    // before it.
    for (int width = 360; width <= 1200; width += 20) {
        SCOPED_TRACE(width);
        window.resize(width, 320);
        DrawnAxes drawn;
        // A resize takes effect through the event loop, so this keeps processing events and
        // reading the scene for up to a second. The last reading stays in drawn for the failure
        // message and the checks below.
        const bool labelled = QTest::qWaitFor(
            [&] {
                drawn = drawnAxes(*card->chartView());
                return drawn.times.size() >= 2 && drawn.values.size() >= 2;
            },
            1000);
        EXPECT_TRUE(labelled) << "times: " << drawn.times.join(", ").toStdString()
                              << "; values: " << drawn.values.join(", ").toStdString()
                              << "; cut: " << drawn.cut.join(", ").toStdString();
        EXPECT_TRUE(drawn.cut.isEmpty()) << drawn.cut.join(", ").toStdString();
        EXPECT_TRUE(drawn.timesInsideTheView) << drawn.times.join(", ").toStdString();
        EXPECT_GE(drawn.verticalLines, 3) << "grid lines between the edges";
        EXPECT_GE(drawn.horizontalLines, 3);
        if (width == 360) {
            saveScreenshot(window, "stats-card-narrowest-" + QLocale().name().toStdString());
        }
    }
}

// Ranges of a few seconds, starting off the whole second as samples do, at a narrow and a wide card: each time
// label reads the time it stands at (within two pixels) and no two read the same, where six evenly spread labels
// repeated a second ("13:09:05 13:09:05 13:09:06") and named times up to a second before their place.
TEST_P(StatsAxesTest, TimeLabelsOfShortRangesAreDistinctAndStandAtTheTimesTheyName) {
    StatsChartCard* card = showCard();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QChart* chart = card->chartView()->chart();
    auto* axis = qobject_cast<QDateTimeAxis*>(chart->axes(Qt::Horizontal).front());
    ASSERT_TRUE(axis);
    for (const double span : {1.0, 2.0, 3.0, 10.0}) {
        // The samples start at 0.4 seconds past a whole second. With a span of 1 they lie at 0.4,
        // 0.9 and 1.4, a range containing a single whole second, so two distinct labels that stand
        // at their times need an axis reaching beyond the samples.
        card->show(webLegend, rxSamples({{0.4, 100}, {0.4 + span / 2, 150}, {0.4 + span, 200}}), false, 5);
        for (const int width : {360, 1200}) {
            SCOPED_TRACE(testing::Message() << span << " s at " << width);
            window.resize(width, 320);
            DrawnAxes drawn;
            const bool labelled = QTest::qWaitFor(
                [&] {
                    drawn = drawnAxes(*card->chartView());
                    // The right number of labels is not enough, as those of the previous range may
                    // still be in the scene. Asking also for the text of the axis's present end
                    // waits until the new labels are drawn.
                    return drawn.times.size() == axis->tickCount() &&
                           drawn.times.contains(QLocale().toString(axis->max(), axis->format()));
                },
                1000);
            ASSERT_TRUE(labelled) << drawn.times.join(", ").toStdString();
            if (span == 2.0 && width == 360) {
                saveScreenshot(window, "stats-card-two-seconds-" + QLocale().name().toStdString());
            }
            EXPECT_GE(drawn.times.size(), 2);
            // A set drops duplicates, so equal sizes mean that no two labels read the same.
            EXPECT_EQ(QSet<QString>(drawn.times.begin(), drawn.times.end()).size(), drawn.times.size())
                << drawn.times.join(", ").toStdString();
            EXPECT_TRUE(drawn.cut.isEmpty()) << drawn.cut.join(", ").toStdString();
            // Turns the two-pixel tolerance into time: 2000 ms over a plot 250 pixels wide is 8 ms
            // per pixel, which allows 16 ms.
            const double msecsPerPixel = axis->min().msecsTo(axis->max()) / chart->plotArea().width();
            for (qsizetype i = 0; i < drawn.times.size(); ++i) {
                // Reads the label back with the locale and format that wrote it, which gives a
                // time of day without a date.
                const QTime named = QLocale().toTime(drawn.times[i], axis->format());
                ASSERT_TRUE(named.isValid()) << drawn.times[i].toStdString();
                // Goes from the scene to the chart and then to the series' axes. The x value of a
                // date-time axis is in milliseconds since the epoch.
                const QPointF value =
                    chart->mapToValue(chart->mapFromScene(drawn.timeCentres[i]), card->lineSeries("web-rx"));
                // Converted to local time and stripped of its date, to be comparable with the time
                // read from the label.
                const QTime placed = QDateTime::fromMSecsSinceEpoch(qRound64(value.x())).time();
                EXPECT_LE(std::abs(named.msecsTo(placed)), 2 * msecsPerPixel)
                    << drawn.times[i].toStdString() << " stands at " << placed.toString("HH:mm:ss.zzz").toStdString();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, StatsAxesTest, ::testing::Values(QLocale::English, QLocale::German),
                         [](const ::testing::TestParamInfo<QLocale::Language>& row) {
                             // Names the two runs en and de. GoogleTest accepts only letters,
                             // digits and underscores in such a name, which a language code
                             // satisfies.
                             return QLocale::languageToCode(row.param).toStdString();
                         });

} // namespace
} // namespace pallinor::test
