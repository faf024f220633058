// ParserTestSupport: what the option parsers' tests share. WorkingFolderTest runs each test with a fresh
// temporary folder as the working directory (relative host paths land in it) and restores the previous one;
// invalidArgumentMessage names what a call raised, so a table row compares one text; FailureCase is such a row.
//   TEST_F(MyParserTest, ...) { EXPECT_EQ(invalidArgumentMessage([] { Parser::network(""); }), "..."); }
#pragma once

#include "Cofferly/ContainerRuntimeError.h"

#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <exception>
#include <filesystem>
#include <string>

namespace ContainerAPIClient::test {

class WorkingFolderTest : public pallinor::test::TemporaryDirectoryTest {
protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(tempPath());
        // The working directory as the process reads it, with any link above the temporary folder resolved.
        root_ = std::filesystem::current_path().string();
    }
    void TearDown() override { std::filesystem::current_path(previous_); }

    const std::string& root() const { return root_; }

private:
    std::filesystem::path previous_;
    std::string root_;
};

// A named option text and the message it is refused with.
struct FailureCase {
    std::string name;
    std::string text;
    std::string message;
};

// The message of the invalidArgument error the call raised; otherwise a note of what it raised, or "no error", so
// one EXPECT_EQ shows what went wrong.
template<class Call>
std::string invalidArgumentMessage(Call call) {
    try {
        call();
    } catch (const Cofferly::ContainerRuntimeError& error) {
        if (error.isCode(Cofferly::ContainerRuntimeError::Code::invalidArgument)) {
            return error.message();
        }
        return error.description();
    } catch (const std::exception& error) {
        return std::string("another error: ") + error.what();
    }
    return "no error";
}

} // namespace ContainerAPIClient::test
