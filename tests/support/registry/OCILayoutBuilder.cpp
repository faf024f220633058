/*
 * Writes an OCI image layout to a folder: blobs named by their digest, and an index.json that
 * lists what has been tagged. Each add method turns its input into bytes, stores them through
 * addBlob and returns a descriptor, which the next method embeds. An image is therefore built from
 * the bottom up: layers and config, then the manifest, then perhaps an index, then the tag. Blobs
 * that no tagged entry leads to are on disk but cannot be found from index.json.
 */
#include "support/registry/OCILayoutBuilder.h"

#include "Cofferly/ContentDigest.h"
#include "Cofferly/OCIImageConfig.h"
#include "Cofferly/OCIMediaTypes.h"

#include "support/TemporaryDirectory.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <stdexcept>

namespace pallinor::test {

using Cofferly::OCIDescriptor;
namespace OCIMediaTypes = Cofferly::OCIMediaTypes;

namespace {

// Deleters for unique_ptr, so that the libarchive objects are also freed when check throws
// halfway.
struct ArchiveFree {
    void operator()(archive* writer) const { archive_write_free(writer); }
};
struct EntryFree {
    void operator()(archive_entry* entry) const { archive_entry_free(entry); }
};

void check(int status, archive* writer) {
    // Warnings throw as well, since only ARCHIVE_OK passes; a layer that libarchive had to adjust
    // is not accepted.
    if (status != ARCHIVE_OK) {
        throw std::runtime_error(std::string("libarchive: ") + archive_error_string(writer));
    }
}

std::string tarOf(const std::vector<TarEntry>& entries, bool gzip) {
    // Must be declared before the writer: freeing an archive that was not closed can still call
    // the write callback, which appends to this string.
    std::string bytes;
    const std::unique_ptr<archive, ArchiveFree> writer(archive_write_new());
    check(archive_write_set_format_pax_restricted(writer.get()), writer.get());
    if (gzip) {
        check(archive_write_add_filter_gzip(writer.get()), writer.get());
    }
    // Layers must come out the same for the same entries, so no padding block is left to chance.
    archive_write_set_bytes_in_last_block(writer.get(), 1);
    check(archive_write_open(
              writer.get(), &bytes, nullptr,
              [](archive*, void* context, const void* data, size_t length) -> la_ssize_t {
                  static_cast<std::string*>(context)->append(static_cast<const char*>(data), length);
                  // libarchive takes the return value as the number of bytes consumed, so the full
                  // length reports success.
                  return static_cast<la_ssize_t>(length);
              },
              nullptr),
          writer.get());
    for (const TarEntry& item : entries) {
        const std::unique_ptr<archive_entry, EntryFree> entry(archive_entry_new());
        archive_entry_set_pathname(entry.get(), item.path.c_str());
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_perm(entry.get(), 0644);
        // The size goes into the tar header ahead of the data, so it has to be set before
        // archive_write_header.
        archive_entry_set_size(entry.get(), static_cast<la_int64_t>(item.content.size()));
        check(archive_write_header(writer.get(), entry.get()), writer.get());
        // Success is a byte count here and not ARCHIVE_OK, so check cannot take the result
        // directly; a negative one is passed on as a fatal status to throw with libarchive's
        // message.
        if (archive_write_data(writer.get(), item.content.data(), item.content.size()) < 0) {
            check(ARCHIVE_FATAL, writer.get());
        }
    }
    // Closing writes the end-of-archive blocks and whatever the gzip filter still holds, so bytes
    // is complete only after this call.
    check(archive_write_close(writer.get()), writer.get());
    return bytes;
}

Json annotationsJson(const std::map<std::string, std::string>& annotations) {
    Json object = Json::object();
    for (const auto& [key, value] : annotations) {
        object[key] = value;
    }
    return object;
}

} // namespace

OCILayoutBuilder::OCILayoutBuilder(std::filesystem::path root)
    : root_(std::move(root)) {
    // The folders must exist before the first writeFile, which creates files but not folders.
    std::filesystem::create_directories(root_ / "blobs" / "sha256");
    writeFile(root_ / "oci-layout", R"({"imageLayoutVersion":"1.0.0"})");
    // An empty tag adds no entry but still writes index.json, so the layout is complete, with an
    // empty manifest list, before anything is added.
    tag({}, {});
}

OCIDescriptor OCILayoutBuilder::addBlob(const std::string& bytes, const std::string& mediaType) {
    const std::string digest = Cofferly::contentDigest(bytes);
    // Equal bytes have an equal digest, so adding them again rewrites the same file and returns an
    // equal descriptor but for the media type given.
    writeFile(root_ / "blobs" / "sha256" / std::string(Cofferly::digestHex(digest)), bytes);
    return OCIDescriptor{mediaType, digest, static_cast<std::int64_t>(bytes.size())};
}

OCIDescriptor OCILayoutBuilder::addLayer(const std::vector<TarEntry>& entries, bool gzip) {
    // The digest and size describe the stored bytes, compressed if gzip is set, so the same
    // entries give different descriptors with and without it.
    return addBlob(tarOf(entries, gzip), gzip ? OCIMediaTypes::layerTarGzip : OCIMediaTypes::layerTar);
}

OCIDescriptor OCILayoutBuilder::addConfig(const Cofferly::OCIPlatform& platform,
                                          const std::optional<std::string>& created) {
    Json config = {{"architecture", platform.architecture},
                   {"os", platform.os},
                   {"config", {{"Cmd", {"/bin/sh"}}}},
                   {"rootfs", {{"type", "layers"}, {"diff_ids", Json::array()}}}};
    // Optional fields are left out when unset and not written as null. The config's digest covers
    // them, so another variant or creation time makes another blob.
    if (platform.variant) {
        config["variant"] = *platform.variant;
    }
    if (created) {
        config["created"] = *created;
    }
    return addBlob(dumpJson(config), OCIMediaTypes::imageConfig);
}

OCIDescriptor OCILayoutBuilder::addManifest(const OCIDescriptor& config, const std::vector<OCIDescriptor>& layers,
                                            const ManifestExtras& extras) {
    Json manifest = {{"schemaVersion", 2}, {"mediaType", OCIMediaTypes::manifest}};
    if (extras.artifactType) {
        manifest["artifactType"] = *extras.artifactType;
    }
    manifest["config"] = config.toJSON();
    Json layerList = Json::array();
    for (const OCIDescriptor& layer : layers) {
        layerList.push_back(layer.toJSON());
    }
    manifest["layers"] = layerList;
    if (extras.subject) {
        manifest["subject"] = extras.subject->toJSON();
    }
    if (!extras.annotations.empty()) {
        manifest["annotations"] = annotationsJson(extras.annotations);
    }
    OCIDescriptor descriptor = addBlob(dumpJson(manifest), OCIMediaTypes::manifest);
    // addBlob knows only bytes and media type, so the artifact type is copied onto the descriptor
    // here, for an index that lists this manifest.
    descriptor.artifactType = extras.artifactType;
    return descriptor;
}

OCIDescriptor OCILayoutBuilder::addIndex(const std::vector<OCIDescriptor>& manifests,
                                         const std::map<std::string, std::string>& annotations) {
    Json index = {{"schemaVersion", 2}, {"mediaType", OCIMediaTypes::index}};
    Json entries = Json::array();
    // The caller's order is kept and becomes part of the digest: the same manifests in another
    // order make another index.
    for (const OCIDescriptor& manifest : manifests) {
        entries.push_back(manifest.toJSON());
    }
    index["manifests"] = entries;
    if (!annotations.empty()) {
        index["annotations"] = annotationsJson(annotations);
    }
    return addBlob(dumpJson(index), OCIMediaTypes::index);
}

OCIDescriptor OCILayoutBuilder::forPlatform(OCIDescriptor descriptor, const Cofferly::OCIPlatform& platform) {
    // The platform is set on a copy of the descriptor only; the blob, its digest and the caller's
    // descriptor stay as they were. The result is meant as an entry for addIndex or tag.
    descriptor.platform = platform;
    return descriptor;
}

OCIDescriptor OCILayoutBuilder::asAttestation(OCIDescriptor descriptor, const OCIDescriptor& image) {
    // The unknown platform keeps the entry from matching a real one, and the annotations tie it to
    // the image by digest. They replace annotations the descriptor already had.
    descriptor.platform = Cofferly::OCIPlatform{"unknown", "unknown"};
    descriptor.annotations = std::map<std::string, std::string>{{"vnd.docker.reference.digest", image.digest},
                                                                {"vnd.docker.reference.type", "attestation-manifest"}};
    return descriptor;
}

void OCILayoutBuilder::tag(OCIDescriptor descriptor, const std::string& tag) {
    if (!tag.empty()) {
        // Other annotations survive, while an earlier ref name is overwritten in this copy.
        auto annotations = descriptor.annotations.value_or(std::map<std::string, std::string>{});
        annotations["org.opencontainers.image.ref.name"] = tag;
        descriptor.annotations = annotations;
        tagged_.push_back(descriptor);
    }
    Json entries = Json::array();
    // The file is rewritten whole from all entries tagged so far, in order of tagging. Nothing is
    // replaced: tagging two descriptors "1" lists both.
    for (const OCIDescriptor& entry : tagged_) {
        entries.push_back(entry.toJSON());
    }
    const Json index = {{"schemaVersion", 2}, {"mediaType", OCIMediaTypes::index}, {"manifests", entries}};
    writeFile(root_ / "index.json", dumpJson(index));
}

} // namespace pallinor::test
