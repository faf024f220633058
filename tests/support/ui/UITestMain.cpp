// The widget tests run under one application object on the offscreen platform, in the fixed surroundings of
// WidgetTestEnvironment.
#include "support/ui/WidgetTestEnvironment.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    pallinor::test::WidgetTestEnvironment environment;
    QApplication application(argc, argv);
    environment.applyLook(application);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
