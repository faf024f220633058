#include "ContainerLog/Logger.h"
#include "ContainerLog/LoggingSystem.h"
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
    EXPECT_EQ(entries[0].source, "ContainerLog");
    EXPECT_GT(entries[0].line, 0u);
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

TEST(LoggerTest, ADisabledEntryBuildsNeitherMessageNorConvertibleText) {
    pallinor::test::CapturedContainerLog captured;
    Logger log = captured.logger();
    log.setLogLevel(LogLevel::warning);
    int built = 0;
    const auto message = [&] {
        ++built;
        return std::string("expensive");
    };
    log.log(LogLevel::info, message);
    log.log(LogLevel::warning, message, {{"n", MetadataValue::convertible([&] {
                                              ++built;
                                              return std::string("7");
                                          })}});
    EXPECT_EQ(built, 1) << "the convertible's text is made only when a handler prints it";
    ASSERT_EQ(captured.entries().size(), 1u);
    EXPECT_EQ(captured.entries()[0].metadata.at("n").description(), "7");
    EXPECT_EQ(captured.logger().logLevel(), LogLevel::trace) << "a copy's level is its own";
}

TEST(LoggerTest, MetadataOfEveryKindPrintsInKeyOrder) {
    const LogMetadata metadata{
        {"z", "last"},
        {"list", MetadataValue::List{"a", MetadataValue::convertible([] { return std::string("2"); })}},
        {"map", LogMetadata{{"k", "v"}}},
    };
    EXPECT_EQ(metadataMapText(metadata), "[\"list\": [a, 2], \"map\": [\"k\": v], \"z\": last]");
    EXPECT_EQ(mergedMetadata({{"a", "1"}, {"b", "2"}}, {{"b", "3"}}), (LogMetadata{{"a", "1"}, {"b", "3"}}));
}

TEST(LoggerTest, ABootstrapServesTheLoggersMadeAfterIt) {
    pallinor::test::CapturedContainerLog first;
    pallinor::test::CapturedContainerLog second;
    const auto factoryOf = [](const pallinor::test::CapturedContainerLog& captured) {
        return [handler = captured.logger()](const std::string&) {
            return handler.handler().clone();
        };
    };
    LoggingSystem::bootstrap(factoryOf(first));
    const Logger before("before");
    LoggingSystem::bootstrap(factoryOf(second));
    const Logger after("after");
    LoggingSystem::bootstrap(nullptr);
    before.log(LogLevel::info, "one");
    after.log(LogLevel::info, "two");
    ASSERT_EQ(first.entries().size(), 1u);
    EXPECT_EQ(first.entries()[0].label, "before");
    ASSERT_EQ(second.entries().size(), 1u);
    EXPECT_EQ(second.entries()[0].message, "two");
}

} // namespace
} // namespace ContainerLog
