// ShellOutput: runs a command line through /bin/sh and gives what it wrote to standard output (standard error
// passes through to the test's own). For driving real command-line peers (tmux, dig) from a test.
//   EXPECT_EQ(shellOutput("dig @127.0.0.1 -p 2053 web.test A +short"), "10.0.0.2\n");
#pragma once

#include <cstdio>
#include <string>

namespace pallinor::test {

inline std::string shellOutput(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t count;
        while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            output.append(buffer, count);
        }
        pclose(pipe);
    }
    return output;
}

} // namespace pallinor::test
