// The stored and the display form of image references: pure text work on the configuration's registry domain.
#include "Services/ContainerImagesService/Client/ClientImage.h"

#include "Cofferly/ImageReference.h"

namespace ContainerImagesServiceClient {

using Cofferly::ImageReference;

std::string ClientImage::normalizeReference(const std::string& reference, const SystemConfig& config) {
    // The guest-init image is stored under its own text, which need not name a registry.
    if (reference == config.vminit().image()) {
        return reference;
    }
    const ImageReference parsed = ImageReference::parse(reference);
    ImageReference qualified =
        parsed.domain() ? parsed : ImageReference::parse(config.registry().domain() + "/" + reference);
    qualified.normalize();
    return qualified.text();
}

std::string ClientImage::denormalizeReference(const std::string& reference, const SystemConfig& config) {
    const ImageReference parsed = ImageReference::parse(reference);
    const std::string& registry = config.registry().domain();
    if (!parsed.domain() || *parsed.domain() != registry) {
        return reference;
    }
    std::string shortForm = parsed.path();
    if (parsed.tag()) {
        shortForm += ":" + *parsed.tag();
    } else if (parsed.digest()) {
        shortForm += "@" + *parsed.digest();
    }
    constexpr std::string_view library = "library/";
    if ((registry == Cofferly::dockerHubDomain || registry == Cofferly::dockerHubAPIHost) &&
        shortForm.starts_with(library)) {
        shortForm.erase(0, library.size());
    }
    return shortForm;
}

} // namespace ContainerImagesServiceClient
