#include "ContainerLog/Logger.h"
#include "support/CapturedContainerLog.h"

#include <gtest/gtest.h>

namespace ContainerLog {
namespace {

TEST(LoggerTest, HandsEachEntryToItsHandlerWithLabelLevelAndMetadata) {
    pallinor::test::CapturedContainerLog captured("div.azeva.ririzurud.apiserver");
    const Logger copy = captured.logger();
    copy.log(LogLevel::error, "route handler threw an error", {{"route", "ping"}, {"error", "boom"}});
    captured.logger().log(LogLevel::trace, "second");
    const auto entries = captured.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].label, "div.azeva.ririzurud.apiserver");
    EXPECT_EQ(entries[0].level, LogLevel::error);
    EXPECT_EQ(entries[0].message, "route handler threw an error");
    EXPECT_EQ(entries[0].metadata, (LogMetadata{{"error", "boom"}, {"route", "ping"}}));
    EXPECT_EQ(entries[1].message, "second");
    EXPECT_TRUE(entries[1].metadata.empty());
}

TEST(LoggerTest, WithoutHandlerLogsNothing) {
    const Logger silent("quiet");
    EXPECT_NO_THROW(silent.log(LogLevel::critical, "nobody listens"));
    EXPECT_EQ(silent.label(), "quiet");
}

TEST(LoggerTest, LevelsAreNamedInOrder) {
    const std::vector<std::string_view> names = {"trace", "debug", "info", "notice", "warning", "error", "critical"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(levelName(static_cast<LogLevel>(i)), names[i]);
    }
}

} // namespace
} // namespace ContainerLog
