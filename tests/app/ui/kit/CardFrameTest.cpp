// The card: its items inset and spaced at its top, on the control background with rounded corners.
#include "app/ui/kit/CardFrame.h"
#include "app/ui/kit/ThemeColors.h"

#include <QImage>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace pallinor {
namespace {

// Two labels are added to a card of 300 by 200, which is then checked by the labels' geometry and
// by single pixels of its rendered image. The expected distances are built from CardFrame::padding
// and CardFrame::spacing, so a new value for either needs no change here.
TEST(CardFrameTest, InsetsItsItemsAtTheTopOnTheControlBackgroundWithRoundedCorners) {
    QWidget window;
    window.resize(300, 200);
    auto* card = new CardFrame(&window);
    auto* first = new QLabel("First", card);
    auto* second = new QLabel("Second", card);
    card->addItem(first);
    card->addItem(second);
    card->setGeometry(0, 0, 300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    EXPECT_EQ(first->geometry().topLeft(), QPoint(CardFrame::padding, CardFrame::padding));
    // QRect::bottom() is the last row inside the label, so + 1 gives the first row below it.
    EXPECT_EQ(second->y(), first->geometry().bottom() + 1 + CardFrame::spacing);
    EXPECT_EQ(second->x(), CardFrame::padding);
    EXPECT_EQ(card->sizeHint().height(),
              first->sizeHint().height() + CardFrame::spacing + second->sizeHint().height() + 2 * CardFrame::padding);

    const QImage image = card->grab().toImage();
    const QColor background = window.palette().color(QPalette::Window);
    // This point is near the bottom edge, clear of the labels at the top, so it shows the bare
    // fill.
    EXPECT_EQ(image.pixelColor(150, 190), controlBackgroundColor(card));
    EXPECT_EQ(image.pixelColor(0, 0), background) << "the corner lies outside the rounded fill";
    EXPECT_EQ(image.pixelColor(299, 199), background);
}

} // namespace
} // namespace pallinor
