/*
 * Lists the service's images, finds one by reference, and reads an image's content by following
 * digests. A lookup takes a fresh list, then matches the name annotation before it compares
 * references. Content is read as a chain, from the descriptor's digest to the index, from the
 * index entry of a platform to the manifest, and from there to the configuration, each step being
 * a separate read from the image's content store. No step keeps its result, so repeated calls read
 * again.
 */
#include "Services/ContainerImagesService/Client/ClientImage.h"

#include "Cofferly/ImageReference.h"
#include "Services/ContainerImagesService/Client/ImagesServiceRequest.h"
#include "Services/ContainerImagesService/Client/RemoteContentStoreClient.h"
#include "app/base/UnicodeText.h"

#include <algorithm>

namespace ContainerImagesServiceClient {
namespace {

using Cofferly::ContainerRuntimeError;
using Cofferly::OCIIndex;
using Cofferly::OCIPlatform;
using ContainerResource::ImageDescription;
using Code = ContainerRuntimeError::Code;

// Turns the store's empty result into notFound, so the content readers below never handle a
// missing blob themselves.
template<class Record>
Record storedContent(Cofferly::BlobStore& store, const std::string& digest) {
    std::optional<Record> content = store.get<Record>(digest);
    if (!content) {
        throw ContainerRuntimeError(Code::notFound, "content with digest " + digest);
    }
    // The move is needed to avoid a copy, since *content is not a plain local variable that the
    // return would move by itself.
    return std::move(*content);
}

// The result refers into the index passed in, so that index must outlive its use. The first entry
// equal to the platform wins.
const Cofferly::OCIDescriptor& platformEntry(const OCIIndex& index, const OCIPlatform& platform) {
    const auto entry = std::find_if(index.manifests.begin(), index.manifests.end(),
                                    [&](const auto& manifest) { return manifest.platform == platform; });
    if (entry == index.manifests.end()) {
        throw ContainerRuntimeError(Code::unsupported, "platform " + platform.text());
    }
    return *entry;
}

bool annotatedWith(const ClientImage& image, const std::string& name) {
    const auto& annotations = image.descriptor().annotations;
    if (!annotations) {
        return false;
    }
    const auto found = annotations->find(Cofferly::OCIAnnotationKeys::imageName);
    return found != annotations->end() && found->second == name;
}

// The image the name annotations give for the reference: the only one so named or, among several, the one whose
// reference is that name. Throws the reference's parse error.
std::optional<ClientImage> searchByName(const std::string& reference, const std::vector<ClientImage>& images) {
    // Parsing comes before any image is looked at, so a text that does not parse fails even when a
    // stored image has exactly that reference.
    Cofferly::ImageReference parsed = Cofferly::ImageReference::parse(reference);
    parsed.normalize();
    const std::string name = parsed.text();
    std::vector<const ClientImage*> named;
    for (const ClientImage& image : images) {
        if (annotatedWith(image, name)) {
            named.push_back(&image);
        }
    }
    if (named.size() == 1) {
        return *named.front();
    }
    // Reached with no match or with several. If none of several carries the name as its own
    // reference, the result is empty instead of an arbitrary pick, and findImage goes on to
    // compare references.
    for (const ClientImage* image : named) {
        if (image->reference() == name) {
            return *image;
        }
    }
    return std::nullopt;
}

// Throws parse and normalizing errors.
std::optional<ClientImage> findImage(const std::string& reference, const std::vector<ClientImage>& images,
                                     const ClientImage::SystemConfig& config) {
    if (auto named = searchByName(reference, images)) {
        return named;
    }
    // Computed only after the annotations gave nothing, so an error from the configured
    // normalizing cannot spoil a match by name.
    const std::string normalized = ClientImage::normalizeReference(reference, config);
    for (const ClientImage& image : images) {
        // Both spellings are tested on each image in turn, so list order decides: an earlier image
        // under the normalized form wins over a later one under the text as given.
        if (image.reference() == reference || image.reference() == normalized) {
            return image;
        }
    }
    return std::nullopt;
}

} // namespace

// Each image built this way gets a content store client of its own, which its copies then share.
ClientImage::ClientImage(ImageDescription description)
    : ClientImage(std::move(description), std::make_shared<RemoteContentStoreClient>()) {}

ClientImage::ClientImage(ImageDescription description, std::shared_ptr<Cofferly::BlobStore> contentStore)
    : contentStore_(std::move(contentStore))
    , description_(std::move(description)) {}

std::vector<ClientImage> ClientImage::list(std::stop_token stop) {
    return imagesOf(sendToImagesService(makeRequest(ImagesServiceXPCRoute::imageList), std::move(stop)));
}

std::vector<ClientImage> ClientImage::imagesOf(const ContainerXPC::XPCMessage& reply) {
    std::vector<ClientImage> images;
    for (ImageDescription& description :
         receivedJson<std::vector<ImageDescription>>(reply, ImagesServiceXPCKeys::imageDescriptions)) {
        images.emplace_back(std::move(description));
    }
    return images;
}

ClientImage ClientImage::get(const std::string& reference, const SystemConfig& config, std::stop_token stop) {
    if (auto image = findImage(reference, list(std::move(stop)), config)) {
        return std::move(*image);
    }
    throw ContainerRuntimeError(Code::notFound, "image with reference " + reference);
}

ImageLookup ClientImage::get(const std::vector<std::string>& names, const SystemConfig& config, std::stop_token stop) {
    // Listed once for all names and outside the try, so a failing service call reaches the caller
    // instead of turning every name into one not found.
    const std::vector<ClientImage> images = list(std::move(stop));
    ImageLookup lookup;
    for (const std::string& name : names) {
        std::optional<ClientImage> image;
        try {
            image = findImage(name, images, config);
        } catch (const ContainerRuntimeError&) {
            // A name that does not parse is one more name not found.
        }
        if (image) {
            // The image moved here is findImage's copy, so the list stays intact and a name given
            // twice yields its image twice.
            lookup.images.push_back(std::move(*image));
        } else {
            lookup.error.push_back(name);
        }
    }
    return lookup;
}

OCIIndex ClientImage::index() const {
    return storedContent<OCIIndex>(*contentStore_, digest());
}

Cofferly::OCIManifest ClientImage::manifest(const OCIPlatform& platform) const {
    // The temporary index lives until the end of this full expression, which keeps the entry's
    // digest valid during the read. Holding platformEntry's result in a reference on a line of its
    // own would leave it dangling.
    return storedContent<Cofferly::OCIManifest>(*contentStore_, platformEntry(index(), platform).digest);
}

Cofferly::OCIImageConfig ClientImage::config(const OCIPlatform& platform) const {
    // Takes three reads: index, manifest, then configuration. A missing platform therefore fails
    // as unsupported before either of the last two.
    return storedContent<Cofferly::OCIImageConfig>(*contentStore_, manifest(platform).config.digest);
}

Cofferly::OCIDescriptor ClientImage::resolved() const {
    OCIIndex content = index();
    std::string indirect;
    if (content.annotations) {
        const auto found = content.annotations->find(Cofferly::OCIAnnotationKeys::indexIndirect);
        indirect = found != content.annotations->end() ? found->second : "";
    }
    // "1", "true" and "TRUE" mark the index as indirect; "yes", an empty value or no annotation
    // give the image's own descriptor.
    if (indirect != "1" && pallinor::lowercased(indirect) != "true") {
        return descriptor();
    }
    // Guards front(), which is undefined on an empty vector.
    if (content.manifests.empty()) {
        throw ContainerRuntimeError(Code::internalError,
                                    "failed to resolve indirect index " + digest() + ": no manifests found");
    }
    return std::move(content.manifests.front());
}

} // namespace ContainerImagesServiceClient
