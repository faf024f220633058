// IconTint: whether a tinted symbol is drawn in a colour, read from its pixels: the most frequent of its most opaque
// pixels other than white marks is that colour, to the rounding of partly transparent pixels (kept premultiplied).
// A thin outline has no fully opaque pixel at small sizes, so the most opaque ones speak. Main thread only.
//   EXPECT_TRUE(test::drawnIn(button->icon().pixmap(16), errorRed(button)));
#pragma once

#include <gtest/gtest.h>

class QColor;
class QPixmap;

namespace pallinor::test {

::testing::AssertionResult drawnIn(const QPixmap& pixmap, const QColor& color);

} // namespace pallinor::test
