// The fake images service's content store: its OCI layout at S/content served blob by blob; ingest sessions are
// the store's folders, whose files join the blobs under their SHA-256 when the session completes.
#include "ImageContent.h"
#include "RequestValues.h"
#include "ServiceRoutes.h"

namespace fakeservices {
namespace {

using Cofferly::ContainerRuntimeError;
using Code = ContainerRuntimeError::Code;
using ContainerXPC::XPCServer;

// Reads the "digests" list, turning a wrong shape into invalidArgument instead of a JSON type
// error from the conversion. An empty list passes, since all_of holds for it.
std::vector<std::string> requiredDigests(const XPCMessage& request) {
    const Json listed = requiredJson(request, "digests");
    if (!listed.is_array() || !std::all_of(listed.begin(), listed.end(), [](const Json& d) { return d.is_string(); })) {
        throw ContainerRuntimeError(Code::invalidArgument, "digests is not a list of texts");
    }
    return listed.get<std::vector<std::string>>();
}

} // namespace

// The shared reply to deletions: the digests that were removed and, under "imageSize", the size
// the deletion reports.
XPCMessage deletionReply(const XPCMessage& request, const Cofferly::BlobDeletion& deletion) {
    XPCMessage reply = request.reply();
    setJson(reply, "digests", deletion.digests);
    reply.set("imageSize", deletion.size);
    return reply;
}

// Each handler obtains the store from services when a request arrives, so services must outlive
// the table.
Routes contentRoutes(FakeServices& services) {
    Routes routes;
    routes["contentGet"] = XPCServer::route([&services](const XPCMessage& request) {
        const std::string digest = requiredString(request, "digest");
        const std::unique_ptr<Cofferly::BlobContent> blob = contentStore(services).get(digest);
        if (!blob) {
            throw ContainerRuntimeError(Code::notFound, "content with digest " + digest + " not found");
        }
        XPCMessage reply = request.reply();
        // The reply names the blob's file rather than carrying its bytes, so the client has to be
        // able to read that path itself.
        reply.set("contentPath", blob->path().string());
        return reply;
    });
    routes["contentDelete"] = XPCServer::route([&services](const XPCMessage& request) {
        // The listed digests are the ones to delete, whereas contentClean below treats its list as
        // the ones to keep.
        return deletionReply(request, contentStore(services).deleteDigests(requiredDigests(request)));
    });
    routes["contentClean"] = XPCServer::route([&services](const XPCMessage& request) {
        // With an empty list there is nothing to keep. The reply names what was deleted, not what
        // was asked for.
        return deletionReply(request, contentStore(services).deleteKeeping(requiredDigests(request)));
    });
    routes["contentSize"] = XPCServer::route([&services](const XPCMessage& request) {
        XPCMessage reply = request.reply();
        reply.set("imageSize", contentStore(services).totalAllocatedSize());
        return reply;
    });
    routes["contentIngestStart"] = XPCServer::route([&services](const XPCMessage& request) {
        const Cofferly::IngestSession session = contentStore(services).newIngestSession();
        XPCMessage reply = request.reply();
        reply.set("ingestSessionId", session.id);
        // The trailing slash marks the path as a folder in its text form.
        reply.set("directory", session.directory.string() + "/");
        return reply;
    });
    routes["contentIngestComplete"] = XPCServer::route([&services](const XPCMessage& request) {
        // The id is the one handed out by contentIngestStart; the digests returned go to the
        // client as the outcome of the session.
        const std::vector<std::string> digests =
            contentStore(services).completeIngestSession(requiredString(request, "ingestSessionId"));
        XPCMessage reply = request.reply();
        setJson(reply, "digests", digests);
        return reply;
    });
    routes["contentIngestCancel"] = XPCServer::route([&services](const XPCMessage& request) {
        // Ends a session by its id without reporting any digests.
        contentStore(services).cancelIngestSession(requiredString(request, "ingestSessionId"));
        return request.reply();
    });
    return routes;
}

} // namespace fakeservices
