// A small progress demo for trying the bar as a user sees it: 20 layers unpacked in two seconds on standard
// output in ansi mode, then the finished line. It then waits for its input to close, so the finished screen can
// be looked at.
#include "TerminalProgress/ProgressBar.h"

#include <chrono>
#include <iostream>
#include <thread>

#include <unistd.h>

int main() {
    using namespace TerminalProgress;
    ProgressBar bar(ProgressConfig({.terminal = STDOUT_FILENO,
                                    .description = "Unpacking",
                                    .itemsName = "layers",
                                    .showProgressBar = true,
                                    .showItems = true,
                                    .totalItems = 20,
                                    .width = 80,
                                    .clearOnFinish = false}));
    bar.start(0.05);
    for (int layer = 0; layer < 20; ++layer) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        bar.handler({ProgressUpdateEvent::addItems(1)});
    }
    bar.finish(false);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}
