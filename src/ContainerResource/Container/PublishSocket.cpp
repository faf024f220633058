/*
 * Describes a socket published between host and container, holding both paths and optional
 * permission bits. The constructor enforces absolute paths for every caller. JSON input passes
 * through decodePath() first, so a bad path there is reported as a decoding error on its key and
 * not as a ContainerRuntimeError.
 */
#include "ContainerResource/Container/PublishSocket.h"

#include "Cofferly/ContainerRuntimeError.h"
#include "Cofferly/FileURL.h"

#include "app/base/JsonWriter.h"

namespace ContainerResource {
namespace {

void requireAbsolute(const pallinor::FilePath& path, const char* name) {
    if (!path.isAbsolute()) {
        throw Cofferly::ContainerRuntimeError(Cofferly::ContainerRuntimeError::Code::invalidArgument,
                                              std::string(name) + " must be absolute: " + path.string());
    }
}

pallinor::FilePath decodePath(const pallinor::ObjectReader& reader, std::string_view key) {
    // Kept as a reader, not just a string, so that failures below can be raised on this value.
    const pallinor::ValueReader value = reader.required<pallinor::ValueReader>(key);
    const std::string& text = value.read<std::string>();
    const auto corrupted = [&](const char* message) {
        value.fail(pallinor::DecodingError::Kind::dataCorrupted, message + text);
    };
    std::string path = text;
    // Accepts a plain path or a file URL. The prefix test is case-sensitive, so other text is
    // taken as a path and must pass the absolute check below.
    if (text.starts_with("file:")) {
        try {
            path = Cofferly::filePathFromURL(text);
        } catch (const Cofferly::FileURLError& error) {
            corrupted(error.errorCase() == Cofferly::FileURLError::Case::malformed
                          ? "malformed file URL: "
                          : "file URL host must be empty or 'localhost': ");
        }
    }
    // Tested after URL decoding, so it covers both an empty string and a URL that decodes to
    // nothing.
    if (path.empty()) {
        corrupted("decoded socket path is empty: ");
    }
    pallinor::FilePath result(path);
    if (!result.isAbsolute()) {
        corrupted("decoded socket path must be absolute: ");
    }
    return result;
}

} // namespace

PublishSocket::PublishSocket(pallinor::FilePath container, pallinor::FilePath host, std::optional<std::uint16_t> bits)
    : containerPath(std::move(container))
    , hostPath(std::move(host))
    , permissions(bits) {
    requireAbsolute(containerPath, "containerPath");
    requireAbsolute(hostPath, "hostPath");
}

PublishSocket PublishSocket::fromJSON(const pallinor::ObjectReader& reader) {
    // Separate statements fix the order: containerPath is decoded and reported before hostPath,
    // which constructor arguments would not guarantee.
    pallinor::FilePath container = decodePath(reader, "containerPath");
    pallinor::FilePath host = decodePath(reader, "hostPath");
    return PublishSocket(std::move(container), std::move(host), reader.optional<std::uint16_t>("permissions"));
}

// Paths are written in plain form, so a value read as a file URL does not come back as one.
pallinor::Json PublishSocket::toJSON() const {
    return pallinor::ObjectWriter()
        .set("containerPath", containerPath.string())
        .set("hostPath", hostPath.string())
        .setOptional("permissions", permissions)
        .take();
}

} // namespace ContainerResource
