// The fake API server's kernel, disk-usage and health routes. Installed kernels are copied to
// S/kernels/<os>-<architecture>/ and become the default of their platform, the model's "kernels" object keyed
// "<os>/<architecture>".
#include "FileDigest.h"
#include "RequestValues.h"
#include "ServiceRoutes.h"

#include "Services/ContainerAPIService/Client/ProgressUpdateService.h"

#include <archive.h>
#include <archive_entry.h>

#include <fstream>

namespace fakeservices {
namespace {

using Cofferly::ContainerRuntimeError;
using Code = ContainerRuntimeError::Code;
using ContainerXPC::XPCServer;
using TerminalProgress::ProgressUpdateEvent;
namespace fs = std::filesystem;

// "<os>/<architecture>"; a platform other than linux or darwin on arm64 or amd64 is refused.
std::string platformKey(const Json& platform) {
    // A missing field reads as empty text and so fails the check below: a platform holding just
    // "os": "linux" is refused as "linux/".
    const std::string os = platform.value("os", "");
    const std::string architecture = platform.value("architecture", "");
    if ((os != "linux" && os != "darwin") || (architecture != "arm64" && architecture != "amd64")) {
        throw ContainerRuntimeError(Code::invalidArgument, "unsupported platform " + os + "/" + architecture);
    }
    return os + "/" + architecture;
}

fs::path localPath(const std::string& location) {
    return location.starts_with("file://") ? fs::path(location.substr(7)) : fs::path(location);
}

// Writes the archive member `member` to `destination`.
void extractMember(const fs::path& archivePath, const std::string& member, const fs::path& destination) {
    // The deleter frees the reader on each way out of the function, the two throws included.
    std::unique_ptr<archive, decltype(&archive_read_free)> reader(archive_read_new(), &archive_read_free);
    // With all filters and formats enabled libarchive recognises the compression and the archive
    // type from the content, so the request need not name them.
    archive_read_support_filter_all(reader.get());
    archive_read_support_format_all(reader.get());
    if (archive_read_open_filename(reader.get(), archivePath.c_str(), 65536) != ARCHIVE_OK) {
        throw ContainerRuntimeError(Code::invalidArgument, "cannot read kernel archive " + archivePath.string());
    }
    // Both sides of the comparison are normalised and lose their root, so "./opt/vmlinux",
    // "/opt/vmlinux" and "opt/vmlinux" name the same member.
    const std::string wanted = fs::path(member).lexically_normal().relative_path().string();
    archive_entry* entry = nullptr;
    // Headers come in archive order and the first match wins. A status other than ARCHIVE_OK ends
    // the search, the end of the archive included, and the member then counts as not found.
    while (archive_read_next_header(reader.get(), &entry) == ARCHIVE_OK) {
        if (fs::path(archive_entry_pathname(entry)).lexically_normal().relative_path() == wanted) {
            std::ofstream file(destination, std::ios::binary | std::ios::trunc);
            char buffer[65536];
            for (la_ssize_t count; (count = archive_read_data(reader.get(), buffer, sizeof buffer)) > 0;) {
                file.write(buffer, count);
            }
            return;
        }
    }
    throw ContainerRuntimeError(Code::notFound, "kernel " + member + " not found in " + archivePath.string());
}

// The three kinds in the systemDiskUsage reply share this shape: two counts of records, then two
// amounts in bytes.
Json usage(std::int64_t total, std::int64_t active, std::uint64_t size, std::uint64_t reclaimable) {
    return {{"total", total}, {"active", active}, {"sizeInBytes", size}, {"reclaimable", reclaimable}};
}

} // namespace

// The handlers capture `services` by reference, so it must outlive the returned table. They look
// at the model through read() and alter it through change().
Routes systemRoutes(FakeServices& services) {
    Routes routes;
    routes["installKernel"] = XPCServer::route([&services](const XPCMessage& request) {
        const Json platform = requiredJson(request, "systemPlatform");
        const std::string kernelPath = requiredString(request, "kernelFilePath");
        // Refuses an unsupported platform before the disk or the model is touched.
        const std::string key = platformKey(platform);
        // The key is split at its slash, so "linux/arm64" gives the single folder "linux-arm64"
        // and not two nested ones.
        const fs::path folder = services.stateDirectory() / "kernels" /
                                (key.substr(0, key.find('/')) + "-" + key.substr(key.find('/') + 1));
        // Just the last component of the path names the installed file: "opt/boot/vmlinux" is
        // installed as "vmlinux", whether it comes from an archive or from the host.
        const fs::path installed = folder / fs::path(kernelPath).filename();
        const std::optional<std::string> archiveLocation = request.string("kernelTarURL");
        // With kernelTarURL the source is the archive and kernelFilePath names a member in it;
        // without it kernelFilePath is itself the file to copy.
        const fs::path source = archiveLocation ? localPath(*archiveLocation) : fs::path(kernelPath);
        if (!fs::is_regular_file(source)) {
            throw ContainerRuntimeError(Code::notFound, "kernel source " + source.string() + " not found");
        }
        // The digest covers the source, so with an archive it is that of the whole archive and not
        // of the kernel inside. A request without kernelDigest skips the comparison.
        if (const auto expected = request.string("kernelDigest")) {
            const std::string actual = fileDigest(source);
            // The second comparison lets the request give the digest without its "sha256:" prefix.
            if (actual != *expected && actual != "sha256:" + *expected) {
                throw ContainerRuntimeError(Code::invalidArgument,
                                            "kernel archive digest " + actual + " does not match " + *expected);
            }
        }
        // Tested before the folder is created or a progress event is sent, so a refused install
        // leaves the present kernel and the model as they were. kernelForce skips the refusal.
        if (fs::exists(installed) && !request.boolean("kernelForce")) {
            throw ContainerRuntimeError(Code::exists, "kernel " + installed.string() + " already installed");
        }
        // Tests false when the request asks for no progress, which is why both uses below are
        // guarded.
        const auto progress = ContainerAPIClient::ProgressUpdateService::fromMessage(request);
        const auto size = static_cast<std::int64_t>(fs::file_size(source));
        if (progress) {
            // The announced total is the size of the source file, and the same amount is added in
            // one step after the copy, so the count ends exactly at its total.
            progress->handler(
                {ProgressUpdateEvent::setDescription("Installing kernel"), ProgressUpdateEvent::addTotalSize(size)});
        }
        fs::create_directories(folder);
        if (archiveLocation) {
            extractMember(source, kernelPath, installed);
        } else {
            // A forced install finds the old file in place, and copy_file would fail on it without
            // overwrite_existing.
            fs::copy_file(source, installed, fs::copy_options::overwrite_existing);
        }
        if (progress) {
            progress->handler({ProgressUpdateEvent::addSize(size)});
        }
        // The model changes last, once the file is written, so a failed copy leaves the former
        // default in force. Assigning to the key replaces an earlier kernel of the same platform
        // and leaves other platforms alone.
        services.change([&](Json& model) {
            model["kernels"][key] = {{"path", installed.string()},
                                     {"platform", platform},
                                     {"commandLine", {{"kernelArgs", Json::array()}, {"initArgs", Json::array()}}}};
        });
        return request.reply();
    });
    routes["getDefaultKernel"] = XPCServer::route([&services](const XPCMessage& request) {
        const std::string key = platformKey(requiredJson(request, "systemPlatform"));
        const Json model = services.read();
        // The model is const here, and a const Json must not be indexed with a missing key, so
        // both levels are tested before the lookup.
        if (!model.contains("kernels") || !model["kernels"].contains(key)) {
            throw ContainerRuntimeError(Code::notFound, "no default kernel for " + key);
        }
        XPCMessage reply = request.reply();
        setJson(reply, "kernel", model["kernels"][key]);
        return reply;
    });
    routes["systemDiskUsage"] = XPCServer::route([&services](const XPCMessage& request) {
        // A local copy: the lookups with [] further down may add a missing member to it without
        // changing the stored model.
        Json model = services.read();
        std::int64_t runningContainers = 0;
        std::uint64_t containerBytes = 0;
        std::uint64_t stoppedBytes = 0;
        std::vector<std::string> usedImages;
        for (const Json& container : listIn(model, "containers")) {
            // A status other than "running" counts as stopped. With a running container of 100
            // bytes and a stopped one of 40, the reply has total 2, active 1, size 140 and
            // reclaimable 40.
            const bool running = container["snapshot"]["status"] == "running";
            const std::uint64_t size = container.value("sizeInBytes", std::uint64_t{0});
            runningContainers += running ? 1 : 0;
            containerBytes += size;
            stoppedBytes += running ? 0 : size;
            // References are gathered from stopped containers too, so an image that just a stopped
            // container uses still counts as active.
            usedImages.push_back(container["snapshot"]["configuration"]["image"].value("reference", ""));
        }
        std::int64_t activeImages = 0;
        std::uint64_t imageBytes = 0;
        std::uint64_t unusedImageBytes = 0;
        // An image is matched by the exact text of its reference. Its size adds to the reclaimable
        // bytes when no container names it.
        for (const Json& image : listIn(model, "images")) {
            const bool used =
                std::find(usedImages.begin(), usedImages.end(), image.value("reference", "")) != usedImages.end();
            const std::uint64_t size = image["descriptor"].value("size", std::uint64_t{0});
            activeImages += used ? 1 : 0;
            imageBytes += size;
            unusedImageBytes += used ? 0 : size;
        }
        std::uint64_t volumeBytes = 0;
        for (const Json& volume : listIn(model, "volumes")) {
            volumeBytes += volume.value("sizeInBytes", std::uint64_t{0});
        }
        const auto count = [](const Json& list) {
            return static_cast<std::int64_t>(list.size());
        };
        XPCMessage reply = request.reply();
        // For volumes no use by containers is worked out: the active count is 0 and all their
        // bytes are reported as reclaimable.
        setJson(reply, "diskUsageStats",
                {{"images", usage(count(model["images"]), activeImages, imageBytes, unusedImageBytes)},
                 {"containers", usage(count(model["containers"]), runningContainers, containerBytes, stoppedBytes)},
                 {"volumes", usage(count(model["volumes"]), 0, volumeBytes, volumeBytes)}});
        return reply;
    });
    routes["ping"] = XPCServer::route([&services](const XPCMessage& request) {
        // The three folders are derived from the state directory and not created here. appRoot and
        // installRoot go out as file URLs with a closing slash, logRoot as a plain path.
        const fs::path root = services.stateDirectory();
        XPCMessage reply = request.reply();
        reply.set("appRoot", "file://" + (root / "app").string() + "/");
        reply.set("installRoot", "file://" + (root / "install").string() + "/");
        reply.set("logRoot", (root / "logs").string());
        reply.set("apiServerVersion", "0.0.0-fake");
        reply.set("apiServerCommit", "unspecified");
        reply.set("apiServerBuild", "debug");
        reply.set("apiServerAppName", "container-apiserver");
        return reply;
    });
    return routes;
}

} // namespace fakeservices
