// The busy indicator's two forms: the centred labelled loading view and the overlay on a widget's top-trailing
// corner, which must keep its corner and stay visible above the widget's own children.
#include "app/ui/kit/BusyLoadingView.h"
#include "app/ui/kit/BusyOverlay.h"

#include <QLabel>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace pallinor {
namespace {

// Both tests show the widget and wait for its window before they measure, since positions are
// final only once the layout has run. They compare geometry rather than pixels. The overlay test
// also changes the host after the overlay is in place, by size, by a new child and by direction,
// and the overlay must follow.
TEST(BusyLoadingViewTest, CentresTheIndicatorAboveItsLabel) {
    BusyLoadingView view(QStringLiteral("Loading images..."));
    view.resize(600, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    auto* indicator = view.findChild<BusyIndicator*>();
    ASSERT_NE(indicator, nullptr);
    EXPECT_EQ(view.label()->text(), "Loading images...");
    EXPECT_NEAR(indicator->geometry().center().x(), 300, 2);
    EXPECT_NEAR(view.label()->geometry().center().x(), 300, 2);
    EXPECT_LT(indicator->geometry().bottom(), view.label()->geometry().top());
    const int above = indicator->geometry().top();
    const int below = view.height() - view.label()->geometry().bottom();
    // Equal gaps above and below mean that indicator and label are centred as one block; 2 pixels
    // allow for rounding.
    EXPECT_NEAR(above, below, 2);
}

TEST(BusyOverlayTest, KeepsTheTopTrailingCornerAndStaysAboveTheWidgetsChildren) {
    QTreeView table;
    table.resize(500, 300);
    auto* busy = new BusyOverlay(&table);
    EXPECT_FALSE(busy->isVisibleTo(&table)) << "hidden until the screen shows it";
    busy->show();
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    // QRect::right() is the last column inside the rectangle, hence the - 1: in a table 500 wide
    // that column is 499, less the inset.
    EXPECT_EQ(busy->geometry().topRight(), QPoint(500 - BusyOverlay::inset - 1, BusyOverlay::inset));

    table.resize(700, 300);
    EXPECT_EQ(busy->geometry().right(), 700 - BusyOverlay::inset - 1);
    // A child created later is stacked above its older siblings, so this label over the whole
    // table would cover the overlay unless it is raised again.
    auto* later = new QLabel(QStringLiteral("row"), &table);
    later->setGeometry(table.rect());
    later->show();
    EXPECT_EQ(table.childAt(busy->geometry().center()), busy);

    // With right-to-left layout the trailing edge is the left one.
    table.setLayoutDirection(Qt::RightToLeft);
    table.resize(600, 300);
    EXPECT_EQ(busy->geometry().left(), BusyOverlay::inset);
}

} // namespace
} // namespace pallinor
