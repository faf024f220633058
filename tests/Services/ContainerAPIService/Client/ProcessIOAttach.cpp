// A container process attached with a terminal, as the command line attaches one: this program's terminal in raw
// mode, its keys relayed to the process (here `/bin/sh -c <script>` through the stand-in) and the process's output
// back. Prints the exit status once the terminal is back to its own attributes. Run in tmux by the tests.
#include "ShellClientProcess.h"

#include "ContainerLog/Logger.h"
#include "ContainerLog/StderrLogHandler.h"
#include "Services/ContainerAPIService/Client/ProcessIO.h"

#include <cstdio>
#include <exception>
#include <memory>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: process_io_attach SCRIPT\n");
        return 2;
    }
    try {
        ContainerAPIClient::ProcessIO io = ContainerAPIClient::ProcessIO::create(true, true, false);
        pallinor::test::ShellClientProcess process(argv[1], io.stdio());
        const ContainerLog::Logger log("process_io_attach", std::make_unique<ContainerLog::StderrLogHandler>());
        const std::int32_t status = io.handleProcess(process, log);
        io.close();
        std::printf("exit status %d\n", status);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "process_io_attach: %s\n", error.what());
        return 1;
    }
}
