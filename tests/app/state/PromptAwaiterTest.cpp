// Waiting for a file panel: the answer given at once, later, never (dropped) and by no prompt at all.
#include "app/state/PathChoicePrompt.h"

#include <QCoreApplication>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace pallinor {
namespace {

QCoro::Task<> chooseInto(PathChoicePrompt prompt, std::optional<std::string>& chosen) {
    auto choice = awaitPathChoice(std::move(prompt), {"Select Dockerfile", "", PathChoiceRequest::Kind::file});
    chosen = co_await choice;
}

std::optional<std::string> choose(PathChoicePrompt prompt) {
    std::optional<std::string> chosen = "unanswered";
    QCoro::waitFor(chooseInto(std::move(prompt), chosen));
    return chosen;
}

TEST(PromptAwaiterTest, ResumesOnceWithTheAnswerOrNothing) {
    EXPECT_EQ(choose([](const PathChoiceRequest& request, PathChoiceAnswer answer) {
                  EXPECT_EQ(request.title, "Select Dockerfile");
                  answer("/src/Dockerfile");
                  answer("/ignored"); // a second answer changes nothing
              }),
              "/src/Dockerfile");
    EXPECT_EQ(choose([](const PathChoiceRequest&, PathChoiceAnswer answer) {
                  QTimer::singleShot(0, [answer] { answer("/later"); });
              }),
              "/later");
    EXPECT_EQ(choose([](const PathChoiceRequest&, PathChoiceAnswer) {}), std::nullopt);
    EXPECT_EQ(choose(nullptr), std::nullopt);
}

} // namespace
} // namespace pallinor
