// ShownWhole: whether a control shows all of its text where it is: a label one line wide enough for its text, or
// wrapped lines as tall as they need at its width; a button as large as its title and symbol ask; either of them
// not clipped by the window, a parent or a widget over it. Main thread only.
//   EXPECT_TRUE(test::shownWhole(findWidgetById<QPushButton>("images.runContainer", &window)));
#pragma once

#include <gtest/gtest.h>

class QWidget;

namespace pallinor::test {

::testing::AssertionResult shownWhole(const QWidget* widget);

} // namespace pallinor::test
