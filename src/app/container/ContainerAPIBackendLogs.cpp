// The services backend's logs: the log files the API server and the machine service hand over, read once or
// followed (LogFileFollower).
#include "app/container/ContainerAPIBackend.h"

#include "app/base/Utf8.h"
#include "app/container/ContainerBackendError.h"
#include "app/container/LogFileFollower.h"

#include "Services/ContainerAPIService/Client/ContainerClient.h"
#include "Services/MachineAPIService/Client/MachineClient.h"

#include <array>

namespace pallinor {

namespace {

// Entry 0 is the output log, entry 1 the boot log; the one not chosen closes on return.
FileDescriptor chosenLog(std::array<FileDescriptor, 2> descriptors, bool boot) {
    return std::move(descriptors[boot ? 1 : 0]);
}

FileDescriptor logFileHandle(const std::string& id, bool boot) {
    return chosenLog(ContainerAPIClient::ContainerClient().logs(id), boot);
}

FileDescriptor machineLogFileHandle(const std::string& id, bool boot) {
    return chosenLog(MachineAPIClient::MachineClient().logs(id), boot);
}

} // namespace

std::string ContainerAPIBackend::fetchContainerLogs(const std::string& id, bool boot) {
    return decodeUtf8Lossy(readLogToEnd(logFileHandle(id, boot)));
}

ChunkStream ContainerAPIBackend::streamContainerLogs(const std::string& id, bool boot, bool follow) {
    return LogFileFollower::stream([id, boot] { return logFileHandle(id, boot); }, follow);
}

std::string ContainerAPIBackend::fetchMachineLogs(const std::string& id, bool boot) {
    return decodeUtf8Lossy(readLogToEnd(machineLogFileHandle(id, boot)));
}

ChunkStream ContainerAPIBackend::streamMachineLogs(const std::string& id, bool boot, bool follow) {
    return LogFileFollower::stream([id, boot] { return machineLogFileHandle(id, boot); }, follow);
}

} // namespace pallinor
