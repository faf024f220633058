// The display record of an image and its size, read from the image's content store only.
#include "Services/ContainerImagesService/Client/ClientImage.h"

#include "app/base/InternetDateTime.h"

namespace ContainerImagesServiceClient {
namespace {

using Cofferly::OCIDescriptor;
using Cofferly::OCIManifest;
using ContainerResource::ImageResource;

// The stored bytes of one platform image: its manifest, configuration and layers.
std::int64_t variantSize(const OCIDescriptor& entry, const OCIManifest& manifest) {
    // Adds the sizes recorded in the descriptors without reading a layer: an entry of 500, a
    // configuration of 1500 and layers of 10000 and 20000 give 32000.
    std::int64_t size = entry.size + manifest.config.size;
    for (const OCIDescriptor& layer : manifest.layers) {
        size += layer.size;
    }
    return size;
}

// An entry counts only when the annotation is there with exactly this value; one without
// annotations is treated as an ordinary image.
bool isAttestation(const OCIDescriptor& entry) {
    if (!entry.annotations) {
        return false;
    }
    const auto found = entry.annotations->find("vnd.docker.reference.type");
    return found != entry.annotations->end() && found->second == "attestation-manifest";
}

} // namespace

ImageResource ClientImage::toImageResource(const SystemConfig& config) const {
    const Cofferly::OCIIndex content = index();
    std::optional<pallinor::Date> earliest;
    std::vector<ImageResource::Variant> variants;
    for (const OCIDescriptor& entry : content.manifests) {
        if (!entry.platform) {
            continue;
        }
        Cofferly::OCIImageConfig settings;
        OCIManifest platformManifest;
        // Both reads come before earliest and variants are touched, so a failure in either leaves
        // no trace of the platform in the result.
        try {
            settings = this->config(*entry.platform);
            platformManifest = manifest(*entry.platform);
        } catch (const std::exception&) {
            continue; // a platform whose content cannot be read is not shown
        }
        const std::optional<pallinor::Date> created =
            settings.created ? pallinor::parseInternetDateTime(*settings.created) : std::nullopt;
        // An image without a creation time leaves earliest alone but is still listed as a variant.
        if (created && (!earliest || *created < *earliest)) {
            earliest = created;
        }
        // settings is given away only here, after its creation time has been read.
        variants.push_back({*entry.platform, entry.digest, variantSize(entry, platformManifest), std::move(settings)});
    }
    // With no dated variant the image shows the Unix epoch.
    const pallinor::Date creationDate = earliest.value_or(pallinor::Date::fromUnixSeconds(0));
    return ImageResource(ImageResource::ImageConfiguration(description(), creationDate), std::move(variants),
                         denormalizeReference(reference(), config));
}

// Gives the size of the first readable platform in index order, not a sum over platforms, and 0
// when no entry qualifies. The index is read outside the try, so a failure there reaches the
// caller.
std::int64_t ClientImage::getFullImageSize(const ClientImage& image) {
    for (const OCIDescriptor& entry : image.index().manifests) {
        if (!entry.platform || isAttestation(entry)) {
            continue;
        }
        try {
            return variantSize(entry, image.manifest(*entry.platform));
        } catch (const std::exception&) {
            // the next platform may be readable
        }
    }
    return 0;
}

} // namespace ContainerImagesServiceClient
