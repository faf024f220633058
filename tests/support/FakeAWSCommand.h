// FakeAWSCommand: a fake `aws` executable in a temporary folder, answering from replies the test sets and
// recording every call (arguments, AWS_* variables, process id). path() is what the code under test runs.
//   FakeAWSCommand aws;
//   aws.reply({"sts", "get-caller-identity"}, R"({"Account":"1","Arn":"a"})");
//   AWSCLIResolver resolver{aws.path(), runner};
#pragma once

#include "app/base/Json.h"
#include "support/TemporaryDirectory.h"

#include <string>
#include <vector>

namespace pallinor::test {

class FakeAWSCommand {
public:
    struct Call {
        long pid = 0;
        std::vector<std::string> arguments;
        Json environment; // AWS_* variables only
    };

    FakeAWSCommand();

    const std::string& path() const { return path_; }
    // A later rule for the same leading words is tried after the earlier ones: set each once.
    void reply(const std::vector<std::string>& leadingArguments, const std::string& standardOutput, int exitCode = 0,
               const std::string& standardError = "", int delayMilliseconds = 0);
    std::vector<Call> calls() const;

private:
    TemporaryDirectory folder_;
    std::string path_;
    Json replies_ = Json::array();
};

// A JSON credential-process reply as `aws configure export-credentials --format process` prints it.
std::string credentialProcessOutput(const std::string& keyId, const std::string& secret,
                                    const std::string& sessionToken = "", const std::string& expiration = "");

} // namespace pallinor::test
