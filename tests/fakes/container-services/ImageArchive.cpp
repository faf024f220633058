/*
 * Packs images from the blob store into a tar and takes them back out. Saving collects the digests
 * to write, builds an index that names each image, and streams the blobs into a partial file that
 * takes the target's name only once it is closed. Loading streams the members the other way into
 * one ingest session, completes that session, and only then reads the index, because turning an
 * entry into an image needs its blobs in the store. Until the session is completed, a failure
 * cancels it.
 */
#include "ImageArchive.h"

#include "ImageContent.h"

#include "Cofferly/ContentDigest.h"
#include "Cofferly/OCIMediaTypes.h"

#include "app/base/UUID.h"

#include <archive.h>
#include <archive_entry.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>

namespace fakeservices {
namespace {

using Cofferly::ContainerRuntimeError;
using Cofferly::OCIDescriptor;
using Code = ContainerRuntimeError::Code;
namespace fs = std::filesystem;

constexpr const char* referenceName = "org.opencontainers.image.ref.name";
constexpr const char* blobMemberPrefix = "blobs/sha256/";
// Bounds what readText holds in memory, since index.json is the one member read whole; blobs go to
// disk piece by piece.
constexpr std::size_t indexSizeLimit = 4 * 1024 * 1024;

using Writer = std::unique_ptr<archive, decltype(&archive_write_free)>;
using Reader = std::unique_ptr<archive, decltype(&archive_read_free)>;

// The reason is read from the handle, so call this before the handle is freed. The handle may have
// no error text, hence the fallback word.
[[noreturn]] void failArchive(const fs::path& archivePath, archive* handle) {
    const char* reason = archive_error_string(handle);
    throw ContainerRuntimeError(Code::invalidArgument,
                                "archive " + archivePath.string() + ": " + (reason ? reason : "unreadable"));
}

// A tar header comes before its data and states the size, so `size` must be known up front and
// `body` must write exactly that many bytes.
void writeMember(archive* writer, const std::string& name, std::uint64_t size,
                 const std::function<void(archive*)>& body, const fs::path& archivePath) {
    const std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), &archive_entry_free);
    archive_entry_set_pathname(entry.get(), name.c_str());
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_perm(entry.get(), 0644);
    archive_entry_set_size(entry.get(), static_cast<la_int64_t>(size));
    if (archive_write_header(writer, entry.get()) != ARCHIVE_OK) {
        failArchive(archivePath, writer);
    }
    body(writer);
}

void writeText(archive* writer, const std::string& name, const std::string& text, const fs::path& archivePath) {
    writeMember(
        writer, name, text.size(), [&](archive* w) { archive_write_data(w, text.data(), text.size()); }, archivePath);
}

// The member is named by the hex part of the digest alone, which copyBlob's check relies on when
// the archive is loaded.
void writeBlob(archive* writer, const Cofferly::BlobContent& blob, const fs::path& archivePath) {
    writeMember(
        writer, blobMemberPrefix + std::string(Cofferly::digestHex(blob.digest())), blob.size(),
        [&](archive* w) {
            std::ifstream file(blob.path(), std::ios::binary);
            char buffer[65536];
            while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
                if (archive_write_data(w, buffer, static_cast<std::size_t>(file.gcount())) < 0) {
                    failArchive(archivePath, w);
                }
            }
        },
        archivePath);
}

// The blobs an image's archive holds: all it reaches, or with a platform the index and that platform's.
void collectSaved(Cofferly::BlobStore& store, const Json& image, const std::optional<Cofferly::OCIPlatform>& platform,
                  std::set<std::string>& saved) {
    const std::string digest = image["descriptor"]["digest"].get<std::string>();
    if (!platform) {
        collectReachable(store, digest, saved);
        return;
    }
    // The index is saved whole and so still lists the other platforms, whose blobs stay out. For
    // an index with linux/amd64 and linux/arm64 and a request for arm64, this saves the index, the
    // arm64 manifest and what that manifest reaches. If no entry matches, only the index is saved.
    saved.insert(digest);
    for (const OCIDescriptor& entry : imageIndex(store, image).manifests) {
        if (entry.platform && *entry.platform == *platform) {
            collectReachable(store, entry.digest, saved);
        }
    }
}

// The index entry as an image: its reference from the entry's name, its top-level content an index.
std::optional<Json> loadedImage(Cofferly::BlobStore& store, OCIDescriptor entry) {
    // A copy, so `name` stays valid when `entry` is replaced below.
    const auto annotations = entry.annotations.value_or(std::map<std::string, std::string>{});
    const auto name = annotations.find(referenceName);
    // An entry without a name, or whose blob is not in the store, is no image; the caller passes
    // over it without an error.
    if (name == annotations.end() || store.get(entry.digest) == nullptr) {
        return std::nullopt;
    }
    if (entry.mediaType == Cofferly::OCIMediaTypes::manifest ||
        entry.mediaType == Cofferly::OCIMediaTypes::dockerManifest) {
        const auto manifest = storedRecord<Cofferly::OCIManifest>(store, entry.digest);
        // The platform is taken from the image's config blob, and the new index records it so that
        // platformEntry can find the manifest.
        const std::vector<std::uint8_t> config = store.get(manifest.config.digest)->data();
        const std::string index = singleEntryIndex(OCIDescriptor{entry.mediaType, entry.digest, entry.size},
                                                   configPlatform(std::string(config.begin(), config.end())));
        entry = OCIDescriptor{Cofferly::OCIMediaTypes::index, storeBlob(store, index),
                              static_cast<std::int64_t>(index.size())};
    }
    // The name moves from the layout's annotation key to the store's own key; other annotations on
    // the entry are dropped.
    entry.annotations = std::map<std::string, std::string>{{Cofferly::OCIAnnotationKeys::imageName, name->second}};
    return Json{{"reference", name->second}, {"descriptor", entry.toJSON()}};
}

std::string readText(archive* reader, const fs::path& archivePath) {
    std::string text;
    char buffer[65536];
    for (la_ssize_t count; (count = archive_read_data(reader, buffer, sizeof buffer)) != 0;) {
        if (count < 0) {
            failArchive(archivePath, reader);
        }
        text.append(buffer, static_cast<std::size_t>(count));
        // Checked after each piece, so the text passes the limit by at most one buffer before the
        // load fails. Exactly 4 MiB is still accepted.
        if (text.size() > indexSizeLimit) {
            throw ContainerRuntimeError(Code::invalidArgument,
                                        "archive " + archivePath.string() + ": index.json is larger than 4 MiB");
        }
    }
    return text;
}

// Writes the member to the file; true when its content's digest is the one its name gives.
bool copyBlob(archive* reader, const fs::path& file, const std::string& digest, const fs::path& archivePath) {
    std::ofstream out(file, std::ios::binary);
    Cofferly::ContentHasher hasher;
    char buffer[65536];
    for (la_ssize_t count; (count = archive_read_data(reader, buffer, sizeof buffer)) != 0;) {
        if (count < 0) {
            failArchive(archivePath, reader);
        }
        const std::string_view piece(buffer, static_cast<std::size_t>(count));
        hasher.update(piece);
        out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    }
    return hasher.digest() == digest;
}

} // namespace

void saveArchive(Cofferly::BlobStore& store, const Json& images, const std::optional<Cofferly::OCIPlatform>& platform,
                 const fs::path& archivePath) {
    // A set, so a layer that several images share is written once.
    std::set<std::string> saved;
    Cofferly::OCIIndex index;
    index.mediaType = Cofferly::OCIMediaTypes::index;
    for (const Json& image : images) {
        collectSaved(store, image, platform, saved);
        // The descriptor keeps its digest, size and media type; its annotations are replaced by
        // the one that carries the reference, which loadedImage looks for.
        auto entry = pallinor::readJson<OCIDescriptor>(image["descriptor"]);
        entry.annotations = std::map<std::string, std::string>{{referenceName, image["reference"]}};
        index.manifests.push_back(std::move(entry));
    }
    // It lies in the target's directory, so the rename stays on one file system and replaces the
    // target in one step. The random part keeps two saves to the same target apart.
    const fs::path partial = archivePath.string() + "." + pallinor::UUID::random().text() + ".partial";
    try {
        // Declared inside the try block, so the writer is freed, and its file closed, before the
        // handler removes the partial file.
        Writer writer(archive_write_new(), &archive_write_free);
        archive_write_set_format_pax_restricted(writer.get());
        if (archive_write_open_filename(writer.get(), partial.c_str()) != ARCHIVE_OK) {
            failArchive(archivePath, writer.get());
        }
        writeText(writer.get(), "oci-layout", R"({"imageLayoutVersion":"1.0.0"})", archivePath);
        writeText(writer.get(), "index.json", pallinor::dumpJson(index.toJSON()), archivePath);
        for (const std::string& digest : saved) {
            const std::unique_ptr<Cofferly::BlobContent> blob = store.get(digest);
            // collectReachable also lists digests the store lacks, so an image with a missing blob
            // fails here instead of giving an incomplete archive.
            if (!blob) {
                throw ContainerRuntimeError(Code::notFound, "content with digest " + digest + " not found");
            }
            writeBlob(writer.get(), *blob, archivePath);
        }
        // Closing writes the end of the archive and whatever is still buffered, so its failure
        // must be seen before the rename.
        if (archive_write_close(writer.get()) != ARCHIVE_OK) {
            failArchive(archivePath, writer.get());
        }
        fs::rename(partial, archivePath);
    } catch (...) {
        std::error_code ignored;
        fs::remove(partial, ignored);
        throw;
    }
}

LoadedArchive loadArchive(Cofferly::BlobStore& store, const fs::path& archivePath, bool force) {
    Reader reader(archive_read_new(), &archive_read_free);
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_filter_zstd(reader.get());
    archive_read_support_format_tar(reader.get());
    if (archive_read_open_filename(reader.get(), archivePath.c_str(), 65536) != ARCHIVE_OK) {
        failArchive(archivePath, reader.get());
    }
    LoadedArchive loaded;
    std::optional<std::string> indexText;
    const Cofferly::IngestSession session = store.newIngestSession();
    try {
        archive_entry* entry = nullptr;
        for (int status; (status = archive_read_next_header(reader.get(), &entry)) != ARCHIVE_EOF;) {
            // Warnings still come with a usable entry and pass; only worse results end the load.
            if (status < ARCHIVE_WARN) {
                failArchive(archivePath, reader.get());
            }
            std::string name = archive_entry_pathname(entry);
            // Rejected members are reported under the name the archive gives them, before "./" is
            // removed.
            const std::string member = name;
            if (name.starts_with("./")) {
                name.erase(0, 2);
            }
            const bool file = archive_entry_filetype(entry) == AE_IFREG;
            // Drops the 13 characters of the prefix: "blobs/sha256/<hex>" becomes "sha256:<hex>".
            // std::min keeps substr in range for shorter names, and the prefix itself is tested
            // below before the digest is used.
            const std::string digest = "sha256:" + name.substr(std::min(name.size(), std::strlen(blobMemberPrefix)));
            if (file && name == "index.json") {
                indexText = readText(reader.get(), archivePath);
            } else if (file && name.starts_with(blobMemberPrefix) && Cofferly::isSHA256Digest(digest)) {
                const fs::path target = session.directory / std::string(Cofferly::digestHex(digest));
                if (!copyBlob(reader.get(), target, digest, archivePath)) {
                    // Removed before the session completes, so content that does not match its
                    // name is not taken in even when the load is forced.
                    fs::remove(target);
                    loaded.rejectedMembers.push_back(member);
                }
            } else if (!(file && name == "oci-layout") && archive_entry_filetype(entry) != AE_IFDIR) {
                loaded.rejectedMembers.push_back(member);
            }
        }
        // Tested after the loop because index.json may stand anywhere in the archive.
        if (!indexText) {
            throw ContainerRuntimeError(Code::invalidArgument,
                                        "archive " + archivePath.string() + " has no index.json");
        }
        if (!loaded.rejectedMembers.empty() && !force) {
            std::string names;
            for (const std::string& member : loaded.rejectedMembers) {
                names += (names.empty() ? "" : ", ") + member;
            }
            throw ContainerRuntimeError(Code::invalidArgument, "archive " + archivePath.string() +
                                                                   " holds members that cannot be loaded: " + names);
        }
    } catch (...) {
        store.cancelIngestSession(session.id);
        throw;
    }
    // Must come before the index entries are handled: loadedImage gets blobs from the store and
    // may add an index to it. From here on a failure no longer cancels the session.
    store.completeIngestSession(session.id);
    Cofferly::OCIIndex index;
    try {
        index = pallinor::decodeJson<Cofferly::OCIIndex>(*indexText);
    } catch (const pallinor::DecodingError& error) {
        throw ContainerRuntimeError(Code::invalidArgument,
                                    "archive " + archivePath.string() + ": index.json: " + error.what());
    }
    for (const OCIDescriptor& entry : index.manifests) {
        if (auto image = loadedImage(store, entry)) {
            loaded.images.push_back(*std::move(image));
        }
    }
    return loaded;
}

} // namespace fakeservices
