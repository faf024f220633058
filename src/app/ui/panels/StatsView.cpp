/*
 * Builds the page's widgets once and from then on refills them from the app state in sync(). That
 * runs at the end of construction, when one of the observed state fields changes, and on a resize
 * that changes the legend's column count. One legend is computed per sync() and handed to both the
 * legend grid and the cards, so their colours and labels agree. The spin box is the one control
 * that writes back to the state.
 */
#include "app/ui/panels/StatsView.h"

#include "app/state/AppState.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/EmptyStateView.h"
#include "app/ui/kit/StateObservation.h"
#include "app/ui/kit/ThemeColors.h"
#include "app/ui/panels/StatsCards.h"
#include "app/ui/panels/StatsChartCard.h"
#include "app/ui/panels/StatsFormatting.h"
#include "app/ui/panels/StatsLegend.h"
#include "app/ui/panels/StatsLegendGrid.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

namespace pallinor {

namespace {

constexpr int cardMinimumWidth = 360;
constexpr int legendItemMinimumWidth = 220;

} // namespace

StatsView::StatsView(AppState& state, QWidget* parent)
    : QWidget(parent)
    , state_(state) {
    setAccessibilityIdentifier(this, "stats");
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(16);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 4, 0, 0);
    header->setSpacing(16);
    interval_ = new QSpinBox(this);
    setAccessibilityIdentifier(interval_, "stats.interval");
    interval_->setRange(5, 600);
    interval_->setPrefix("Update interval: ");
    interval_->setSuffix("s");
    interval_->setMaximumWidth(240);
    header->addWidget(interval_, 0, Qt::AlignTop);
    lastRefresh_ = new QLabel(this);
    setAccessibilityIdentifier(lastRefresh_, "stats.lastRefresh");
    header->addWidget(lastRefresh_, 0, Qt::AlignTop);
    header->addStretch(1);
    layout->addLayout(header);

    empty_ = new EmptyStateView("No Stats Available", "chart.line.uptrend.xyaxis",
                                "Run one or more containers, then refresh or wait for the next stats interval.", this);
    layout->addWidget(empty_, 1);

    content_ = new QWidget(this);
    auto* contentLayout = new QVBoxLayout(content_);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(16);
    legend_ = new StatsLegendGrid(content_);
    contentLayout->addWidget(legend_);
    // The legend sits outside the scroll area, so it stays in view while the cards scroll.
    auto* scroll = new QScrollArea(content_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* cardsWidget = new QWidget(scroll);
    grid_ = new QGridLayout(cardsWidget);
    grid_->setSpacing(16);
    grid_->setContentsMargins(0, 0, 0, 8);
    // The cards are not in the grid yet: `cardColumns_` is still 0, so the first placeCards() puts
    // them there.
    cards_ = makeStatsCards(cardsWidget);
    scroll->setWidget(cardsWidget);
    contentLayout->addWidget(scroll, 1);
    layout->addWidget(content_, 1);

    connect(interval_, &QSpinBox::valueChanged, this, [this](int seconds) {
        // A value the state already holds is not sent back to it.
        if (seconds != state_.statsUpdateIntervalSeconds()) {
            state_.setStatsUpdateInterval(seconds);
        }
    });
    observeState(
        state, this,
        {AppStateField::statsHistory, AppStateField::statsUpdateIntervalSeconds, AppStateField::lastRefreshDate},
        [this] { sync(); });
    // sync() uses the widgets made above without null checks, so it can run only once they all
    // exist.
    sync();
}

void StatsView::sync() {
    {
        // setValue() would emit valueChanged. If the state held a value outside 5 to 600, the spin
        // box would clamp it, and without the blocker that clamped number would be written into
        // the state.
        const QSignalBlocker blocker(interval_);
        interval_->setValue(state_.statsUpdateIntervalSeconds());
    }
    const auto& refreshed = state_.lastRefreshDate();
    lastRefresh_->setVisible(refreshed.has_value());
    if (refreshed) {
        // Seconds become whole milliseconds: 1.5 gives 1500, and any smaller fraction is cut off.
        const QDateTime time =
            QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(refreshed->unixSeconds() * 1000)).toLocalTime();
        lastRefresh_->setText(QLocale().toString(time.time(), QLocale::ShortFormat));
    }

    const AccessibleTheme theme = accessibleTheme(this);
    const std::vector<StatsLegendEntry> legend = statsLegend(state_.statsHistory(), theme.chartPalette());
    // Exactly one of the two is meant to show, so both follow from the same test.
    empty_->setVisible(legend.empty());
    content_->setVisible(!legend.empty());

    // A width of 700 gives 3 columns. Below 220 the division gives 0, which is raised to 1 because
    // the legend grid divides by this number.
    legendColumns_ = std::max(1, width() / legendItemMinimumWidth);
    legend_->show(legend, theme.colorScheme == ColorScheme::dark ? Qt::white : Qt::black, legendColumns_);
    for (StatsChartCard* card : cards_) {
        card->show(legend, state_.statsHistory(), theme.increaseContrast, state_.statsUpdateIntervalSeconds());
    }
    placeCards();
}

// As many columns of at least 360 points as the width allows.
void StatsView::placeCards() {
    // n cards need n * 360 points plus n - 1 gaps of 16; adding one gap to the width makes that a
    // plain division. At 736 points, 752 / 376 gives 2 columns; at 735 it gives 1.
    const int columns = std::max(1, (width() + 16) / (cardMinimumWidth + 16));
    // The set of cards is fixed at construction, so an unchanged column count means unchanged
    // positions.
    if (columns == cardColumns_) {
        return;
    }
    cardColumns_ = columns;
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        grid_->removeWidget(cards_[i]);
        grid_->addWidget(cards_[i], static_cast<int>(i) / columns, static_cast<int>(i) % columns);
    }
}

void StatsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeCards();
    // The cards were placed just above; the full refresh is needed only when the legend has to be
    // laid out in a different number of columns.
    if (std::max(1, width() / legendItemMinimumWidth) != legendColumns_) {
        sync();
    }
}

} // namespace pallinor
