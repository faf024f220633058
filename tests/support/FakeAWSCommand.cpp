#include "support/FakeAWSCommand.h"

#include <filesystem>
#include <sstream>

namespace pallinor::test {

FakeAWSCommand::FakeAWSCommand()
    : path_((folder_.path() / "aws").string()) {
    writeFile(folder_.path() / "replies.json", "[]");
    // exec replaces the shell, so the fake keeps the pid of the process that was started, and the
    // quoted "$@" passes arguments with spaces unchanged.
    writeFile(path_,
              "#!/bin/sh\nexec '" PALLINOR_FAKE_AWS_PATH "' --fixture '" + folder_.path().string() + "' \"$@\"\n");
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
}

// Replies add up: each call rewrites the file with the whole list so far.
void FakeAWSCommand::reply(const std::vector<std::string>& leadingArguments, const std::string& standardOutput,
                           int exitCode, const std::string& standardError, int delayMilliseconds) {
    replies_.push_back(Json{{"match", leadingArguments},
                            {"stdout", standardOutput},
                            {"stderr", standardError},
                            {"exit", exitCode},
                            {"delayMs", delayMilliseconds}});
    writeFile(folder_.path() / "replies.json", dumpJson(replies_));
}

std::vector<FakeAWSCommand::Call> FakeAWSCommand::calls() const {
    std::vector<Call> calls;
    const std::filesystem::path file = folder_.path() / "calls.jsonl";
    // No file means no recorded call, which gives an empty list and not an error.
    if (!std::filesystem::exists(file)) {
        return calls;
    }
    std::istringstream lines(readFile(file));
    for (std::string line; std::getline(lines, line);) {
        const Json call = parseJson(line);
        Call entry;
        entry.pid = call["pid"].get<long>();
        for (const Json& argument : call["argv"]) {
            entry.arguments.push_back(argument.get<std::string>());
        }
        entry.environment = call["env"];
        calls.push_back(std::move(entry));
    }
    return calls;
}

// Builds the JSON that the AWS credential_process setting expects. An empty token or expiration
// leaves its key out altogether.
std::string credentialProcessOutput(const std::string& keyId, const std::string& secret,
                                    const std::string& sessionToken, const std::string& expiration) {
    Json output{{"Version", 1}, {"AccessKeyId", keyId}, {"SecretAccessKey", secret}};
    if (!sessionToken.empty()) {
        output["SessionToken"] = sessionToken;
    }
    if (!expiration.empty()) {
        output["Expiration"] = expiration;
    }
    return dumpJson(output);
}

} // namespace pallinor::test
