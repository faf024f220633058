// RecordingTerminal: while it lives, a recording x-terminal-emulator stands first on PATH, so the real terminal
// launchers reach it; each launch's words become one line of its record.
//   RecordingTerminal terminal(tempPath());   // in SetUp
//   EXPECT_THAT(terminal.lines(), ElementsAre(HasSubstr("machine run")));
#pragma once

#include "support/ScopedEnvironment.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace pallinor::test {

class RecordingTerminal {
public:
    explicit RecordingTerminal(const std::filesystem::path& folder)
        : record_(folder / "terminal.txt") {
        const std::filesystem::path bin = folder / "terminal-bin";
        std::filesystem::create_directories(bin);
        std::ofstream(bin / "x-terminal-emulator")
            << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" << record_.string() << "'\n";
        std::filesystem::permissions(bin / "x-terminal-emulator", std::filesystem::perms::owner_all);
        const char* path = std::getenv("PATH");
        ::setenv("PATH", (bin.string() + ":" + (path ? path : "")).c_str(), 1);
    }

    std::vector<std::string> lines() const {
        std::vector<std::string> lines;
        std::ifstream record(record_);
        for (std::string line; std::getline(record, line);) {
            lines.push_back(line);
        }
        return lines;
    }

private:
    ScopedEnvironment path_{"PATH"};
    std::filesystem::path record_;
};

} // namespace pallinor::test
