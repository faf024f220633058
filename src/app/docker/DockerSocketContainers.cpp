/*
 * Runs the container and image operations by building an engine path, sending it through the
 * shared request step and checking the status. Lists go on to the row readers, while create and
 * pull also examine the reply body. Running a container chains these calls: an optional pull,
 * create, perhaps a pull and a second create, then start with the new Id. Each step reports
 * failure by throwing, which stops the ones after it.
 */
#include "app/docker/DockerBuildOutput.h"
#include "app/docker/DockerRows.h"
#include "app/docker/DockerSocket.h"
#include "app/docker/DockerSocketError.h"
#include "app/docker/PercentEncoding.h"

namespace pallinor {
namespace {

// The last error the engine reported in a pull's progress lines.
std::optional<std::string> lastPullError(std::string_view progress) {
    std::optional<std::string> error;
    std::size_t start = 0;
    while (start < progress.size()) {
        // The last line may lack a newline; the minimum then clamps the end to the text's size.
        // For "a\nb" the ends are 1 and 3, and start becomes 4, which stops the loop.
        const std::size_t end = std::min(progress.find('\n', start), progress.size());
        if (auto text = buildErrorText(progress.substr(start, end - start))) {
            // A later error replaces an earlier one; lines without an error leave it alone.
            error = std::move(text);
        }
        start = end + 1;
    }
    return error;
}

} // namespace

std::string_view DockerSocket::rawValue(PullPolicy policy) {
    switch (policy) {
    case PullPolicy::always:
        return "always";
    case PullPolicy::missing:
        return "missing";
    case PullPolicy::never:
        return "never";
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return "missing";
}

std::optional<DockerSocket::PullPolicy> DockerSocket::pullPolicyFromRawValue(std::string_view text) {
    for (const PullPolicy policy : {PullPolicy::always, PullPolicy::missing, PullPolicy::never}) {
        // The match is exact, so "Always" gives nothing.
        if (rawValue(policy) == text) {
            return policy;
        }
    }
    return std::nullopt;
}

std::vector<ContainerRow> DockerSocket::fetchContainers() {
    // A reply that cannot be read also triggers the versioned retry, so one call may send two
    // requests.
    return unversionedFirst("/containers/json?all=1",
                            [this](const std::string& path) { return requestJSON(path, &parseContainers); });
}

std::vector<ImageRow> DockerSocket::fetchImages() {
    return requestJSON("/v1.40/images/json?all=1", &parseImages);
}

DockerSocket::CreatedContainer DockerSocket::createContainer(const std::optional<std::string>& name,
                                                             const std::string& bodyData) {
    std::string path = "/v1.40/containers/create";
    if (name && !name->empty()) {
        // Typed by the user: "&" or "=" in it must not add parameters of their own.
        path += "?name=" + percentEncode(*name, PercentEncodingSet::unreserved);
    }
    // Must stay a copy: requireStatus returns a reference into the temporary reply, which is gone
    // after this statement.
    const DockerTransportReply reply = requireStatus(send("POST", path, bodyData), {201});
    const Json created = parseJson(reply.data);
    if (!created.is_object() || !created.contains("Id") || !created["Id"].is_string()) {
        throw DockerSocketError::invalidResponse("Missing container Id in create response");
    }
    CreatedContainer container{created["Id"].get<std::string>(), {}};
    // The engine sends null rather than an empty list when it has nothing to say.
    if (const auto warnings = created.find("Warnings"); warnings != created.end() && warnings->is_array()) {
        for (const Json& warning : *warnings) {
            if (warning.is_string()) {
                container.warnings.push_back(warning.get<std::string>());
            }
        }
    }
    return container;
}

void DockerSocket::startContainer(const std::string& id) {
    requireStatus(send("POST", "/v1.40/containers/" + id + "/start"), {204, 304});
}

// The slash test tells a registry port from a tag: "registry:5000/app" stays whole with "latest",
// while "registry:5000/app:1.2" splits into "registry:5000/app" and "1.2". A trailing ":" gives an
// empty tag, not "latest".
std::pair<std::string, std::string> DockerSocket::splitImageReference(const std::string& reference) {
    const std::size_t colon = reference.rfind(':');
    if (colon != std::string::npos && reference.find('/', colon + 1) == std::string::npos) {
        return {reference.substr(0, colon), reference.substr(colon + 1)};
    }
    return {reference, "latest"};
}

void DockerSocket::pullImage(const std::string& reference) {
    const auto [repository, tag] = splitImageReference(reference);
    // Typed by the user: "&" or "=" in it must not add parameters of their own.
    const std::string path =
        "/v1.40/images/create?fromImage=" + percentEncode(repository, PercentEncodingSet::unreserved) +
        "&tag=" + percentEncode(tag, PercentEncodingSet::unreserved);
    const DockerTransportReply reply = requireStatus(send("POST", path, std::nullopt, pullTimeoutSeconds), {200});
    // The engine answers 200 before it knows whether the pull will work, and reports failures in the progress.
    if (std::optional<std::string> error = lastPullError(reply.data)) {
        // The error carries status 200, so callers cannot tell failure from the code alone.
        throw DockerSocketError::apiError(reply.status, *error);
    }
}

void DockerSocket::deleteImage(const std::string& reference, bool force) {
    std::string path = "/v1.40/images/" + percentEncode(reference, PercentEncodingSet::unreserved);
    if (force) {
        path += "?force=1";
    }
    // A 404 is not accepted, so deleting an image that is already gone throws.
    requireStatus(send("DELETE", path), {200, 202, 204});
}

DockerSocket::CreatedContainer DockerSocket::runContainer(const std::string& image,
                                                          const std::optional<std::string>& name, PullPolicy pullPolicy,
                                                          const std::string& bodyData) {
    if (pullPolicy == PullPolicy::always) {
        // A failed pull throws here, before any container is created, even if a local copy of the
        // image exists.
        pullImage(image);
    }
    // Declared outside the try block so that the start stays outside it too; a 404 from the start
    // must not be mistaken for a missing image and lead to a second create.
    CreatedContainer created;
    try {
        created = createContainer(name, bodyData);
    } catch (const DockerSocketError& error) {
        // Only a 404 from the create leads to a pull. Other failures, such as a 409 for a name in
        // use, are rethrown unchanged, since pulling would not cure them.
        if (error.kind() != DockerSocketError::Kind::apiError || error.statusCode() != 404 ||
            pullPolicy == PullPolicy::never) {
            throw;
        }
        logger_.log("[DockerSocket] Image " + image + " not found locally, pulling before retrying create");
        pullImage(image);
        // Runs inside the handler, so a second 404 goes to the caller instead of looping.
        created = createContainer(name, bodyData);
    }
    startContainer(created.id);
    return created;
}

} // namespace pallinor
