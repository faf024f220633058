// ServiceRoutes: the route tables of the three fake container services, each handler answering as the real
// service does on the state the FakeServices hold. The API server serves the container, network, volume and
// system tables, the images service the image, transfer, snapshot and content tables, the machine service the machine
// table.
#pragma once

#include "FakeServices.h"

#include "ContainerXPC/XPCServer.h"

namespace fakeservices {

using Routes = ContainerXPC::XPCServer::Routes;

Routes containerRoutes(FakeServices& services);
Routes networkRoutes(FakeServices& services);
Routes volumeRoutes(FakeServices& services);
Routes systemRoutes(FakeServices& services);
Routes imageRoutes(FakeServices& services);
Routes imageTransferRoutes(FakeServices& services);
Routes snapshotRoutes(FakeServices& services);
Routes contentRoutes(FakeServices& services);
Routes machineRoutes(FakeServices& services);

// The model's list `name`, made empty when the model has none.
Json& listIn(Json& model, const char* name);
// The entry of `list` whose value at `idPath` is `id`; none when there is none.
Json* findEntry(Json& list, const Json::json_pointer& idPath, const std::string& id);
// Removes the entry `findEntry` would give; false when there is none.
bool removeEntry(Json& list, const Json::json_pointer& idPath, const std::string& id);

// Names that become file names in S: letters, digits, '.', '_' and '-', starting with a letter or digit. Throws
// ContainerRuntimeError invalidArgument "invalid <kind> name '<name>'" for any other.
void checkResourceName(const std::string& kind, const std::string& name);

// Read-only descriptors over the text files `output` and `boot` (made from the texts when absent), the shape of
// a containerLogs or logsMachine reply; an entry whose "logCount" is 1 hands over the output log alone, as a
// service that lost a log file would.
std::vector<pallinor::FileDescriptor> openLogPair(const Json& entry, const std::filesystem::path& output,
                                                  const std::string& outputText, const std::filesystem::path& boot,
                                                  const std::string& bootText);

} // namespace fakeservices
