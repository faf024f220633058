// fake-aws: a stand-in for the AWS command line in tests of the calls that need the network (sts, sso).
//   fake-aws --fixture DIR [aws arguments...]
// Replies come from DIR/replies.json, an array of {"match": [leading arguments], "stdout", "stderr", "exit",
// "delayMs"}; the first rule whose words lead the arguments answers. Every call is appended to DIR/calls.jsonl
// as one line {"pid", "argv", "env"} (env: the AWS_* variables it was given) before the delay, so a test can
// count calls and find a call still running. No matching rule: exit 99.
#include "app/base/Json.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

int main(int argc, char** argv) {
    // First of all: a write to a pipe whose reader has gone (`| head -1`) must fail with EPIPE, not end us.
    std::signal(SIGPIPE, SIG_IGN);
    if (argc < 3 || std::string(argv[1]) != "--fixture") {
        std::cerr << "usage: fake-aws --fixture DIR [arguments...]\n";
        return 98;
    }
    const std::string fixture = argv[2];
    const std::vector<std::string> arguments(argv + 3, argv + argc);

    pallinor::Json environment = pallinor::Json::object();
    for (char** entry = environ; *entry; ++entry) {
        const std::string text(*entry);
        if (text.starts_with("AWS_")) {
            const std::size_t equals = text.find('=');
            environment[text.substr(0, equals)] = text.substr(equals + 1);
        }
    }
    const std::string line = pallinor::dumpJson(pallinor::Json{
                                 {"pid", static_cast<long>(::getpid())}, {"argv", arguments}, {"env", environment}}) +
                             "\n";
    const int calls = ::open((fixture + "/calls.jsonl").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (calls >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(calls, line.data(), line.size());
        ::close(calls);
    }

    std::ifstream file(fixture + "/replies.json");
    std::stringstream text;
    text << file.rdbuf();
    const pallinor::Json replies = pallinor::parseJson(text.str());
    for (const pallinor::Json& rule : replies) {
        const pallinor::Json& match = rule["match"];
        bool leads = match.size() <= arguments.size();
        for (std::size_t index = 0; leads && index < match.size(); ++index) {
            leads = match[index].get_ref<const std::string&>() == arguments[index];
        }
        if (!leads) {
            continue;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(rule.value("delayMs", 0)));
        std::cout << rule.value("stdout", std::string());
        std::cerr << rule.value("stderr", std::string());
        return rule.value("exit", 0);
    }
    std::cerr << "fake aws: no reply for these arguments\n";
    return 99;
}
