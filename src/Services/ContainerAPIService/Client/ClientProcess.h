// ClientProcess: the caller's handle on one process inside a container of the API server, made by
// ContainerClient's bootstrap (the container's initial process) or createProcess. Every call is one request on
// the connection of the client that made the handle, waits for its reply however long it takes, and throws the
// send's ContainerRuntimeError unchanged. The order (start, then resize, kill, wait) is the service's to enforce.
//   auto process = client.bootstrap("db", std::move(stdio), {});
//   process->start();
//   std::int32_t status = process->wait();
#pragma once

#include "Cofferly/TerminalDevice.h"

#include <cstdint>
#include <stop_token>
#include <string>

namespace ContainerAPIClient {

class ClientProcess {
public:
    virtual ~ClientProcess() = default;

    // The process identifier; for the container's initial process, the container's.
    virtual std::string id() const = 0;
    virtual void start(std::stop_token stop = {}) const = 0;
    virtual void resize(Cofferly::TerminalDevice::Size size, std::stop_token stop = {}) const = 0;
    virtual void kill(std::int32_t signal, std::stop_token stop = {}) const = 0;
    // The exit status; 0 when the service sends none.
    virtual std::int32_t wait(std::stop_token stop = {}) const = 0;
};

} // namespace ContainerAPIClient
