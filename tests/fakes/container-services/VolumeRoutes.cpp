// The fake API server's volume routes over the model's "volumes", a list of VolumeConfiguration records, each
// backed by the folder S/volumes/<name>.
#include "RequestValues.h"
#include "ServiceRoutes.h"

namespace fakeservices {
namespace {

using Cofferly::ContainerRuntimeError;
using Code = ContainerRuntimeError::Code;
using ContainerXPC::XPCServer;

// The place of the key inside a volume record, handed to findEntry and removeEntry so that the
// routes below all match on the same member.
const Json::json_pointer volumeName("/name");

// Returns the error instead of throwing it, so that the `throw` stays visible at each call.
// Delete, inspect and disk usage share its text.
ContainerRuntimeError volumeNotFound(const std::string& name) {
    return ContainerRuntimeError(Code::notFound, "volume '" + name + "' not found");
}

// Adds up the regular files at any depth; folders themselves count nothing. Given an error code,
// the iterator starts at its end when the folder cannot be opened, so a missing folder has size 0.
std::uint64_t folderSize(const std::filesystem::path& folder) {
    std::uint64_t total = 0;
    std::error_code error;
    for (auto item = std::filesystem::recursive_directory_iterator(folder, error);
         item != std::filesystem::recursive_directory_iterator(); ++item) {
        if (item->is_regular_file()) {
            total += item->file_size();
        }
    }
    return total;
}

} // namespace

// The handlers keep a reference to `services`, which must outlive the returned table.
Routes volumeRoutes(FakeServices& services) {
    Routes routes;
    routes["volumeCreate"] = XPCServer::route([&services](const XPCMessage& request) {
        const std::string name = requiredString(request, "volumeName");
        // The name becomes a component of the path on the next line, so it is checked first.
        checkResourceName("volume", name);
        const std::filesystem::path source = services.stateDirectory() / "volumes" / name;
        // The record is completed before change() runs, so an exception while reading a request
        // value leaves the list untouched.
        Json volume = {{"name", name},
                       {"driver", requiredString(request, "volumeDriver")},
                       {"format", "ext4"},
                       {"source", source.string()},
                       {"createdAt", nowSinceReferenceDate()},
                       {"labels", requiredJson(request, "volumeLabels")},
                       {"options", requiredJson(request, "volumeDriverOpts")}};
        services.change([&](Json& model) {
            Json& volumes = listIn(model, "volumes");
            // The search and the insertion share one change() call, so the name is tested against
            // the very list that receives the record.
            if (findEntry(volumes, volumeName, name) != nullptr) {
                throw ContainerRuntimeError(Code::exists, "volume '" + name + "' already exists");
            }
            volumes.push_back(volume);
        });
        // Reached when the record has been accepted; a duplicate name throws above and leaves the
        // existing volume's folder alone.
        std::filesystem::create_directories(source);
        XPCMessage reply = request.reply();
        setJson(reply, "volume", volume);
        return reply;
    });
    routes["volumeDelete"] = XPCServer::route([&services](const XPCMessage& request) {
        const std::string name = requiredString(request, "volumeName");
        // The record goes before the folder. An unknown name throws here, so remove_all below runs
        // for a listed volume; it accepts a folder that is already gone.
        services.change([&](Json& model) {
            if (!removeEntry(listIn(model, "volumes"), volumeName, name)) {
                throw volumeNotFound(name);
            }
        });
        std::filesystem::remove_all(services.stateDirectory() / "volumes" / name);
        return request.reply();
    });
    routes["volumeList"] = XPCServer::route([&services](const XPCMessage& request) {
        Json model = services.read();
        XPCMessage reply = request.reply();
        setJson(reply, "volumes", listIn(model, "volumes"));
        return reply;
    });
    routes["volumeInspect"] = XPCServer::route([&services](const XPCMessage& request) {
        const std::string name = requiredString(request, "volumeName");
        Json model = services.read();
        // The pointer leads into the local `model`, which must stay alive and unchanged until the
        // record is in the reply.
        const Json* volume = findEntry(listIn(model, "volumes"), volumeName, name);
        if (volume == nullptr) {
            throw volumeNotFound(name);
        }
        XPCMessage reply = request.reply();
        setJson(reply, "volume", *volume);
        return reply;
    });
    routes["volumeDiskUsage"] = XPCServer::route([&services](const XPCMessage& request) {
        const std::string name = requiredString(request, "volumeName");
        Json model = services.read();
        const Json* volume = findEntry(listIn(model, "volumes"), volumeName, name);
        if (volume == nullptr) {
            throw volumeNotFound(name);
        }
        XPCMessage reply = request.reply();
        // A recorded sizeInBytes wins over the measured size, though the folder is walked in
        // either case because the fallback is an ordinary argument. volumeCreate records no size,
        // so a volume it made with files of 10 and 20 bytes reports 30.
        reply.set("volumeSize", volume->value("sizeInBytes", folderSize(services.stateDirectory() / "volumes" / name)));
        return reply;
    });
    return routes;
}

} // namespace fakeservices
