// What the shared Logger printed on standard output (it prints as it logs): printedDuring for one call, and
// PrintedText for a stretch of a test, whose checks wait until it is taken so that gtest's own reports never mix
// with it.
//   EXPECT_THAT(printedDuring([&] { run(); }), HasSubstr("[AppState] Docker warning: "));
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

namespace pallinor::test {

class PrintedText {
public:
    PrintedText() { ::testing::internal::CaptureStdout(); }
    // Given back to the real output when not taken, so that a failure's report printed meanwhile is seen.
    ~PrintedText() {
        if (!taken_) {
            std::fputs(::testing::internal::GetCapturedStdout().c_str(), stdout);
        }
    }
    PrintedText(const PrintedText&) = delete;
    PrintedText& operator=(const PrintedText&) = delete;

    std::string take() {
        taken_ = true;
        return ::testing::internal::GetCapturedStdout();
    }

private:
    bool taken_ = false;
};

inline std::string printedDuring(const std::function<void()>& run) {
    PrintedText printed;
    run();
    return printed.take();
}

} // namespace pallinor::test
