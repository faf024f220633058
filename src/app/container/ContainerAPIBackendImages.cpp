// The services backend's image operations, on the images service through ClientImage. The builder and the
// guest-init images of the default configuration are the system's own: never listed, never deleted.
#include "app/container/ContainerAPIBackend.h"

#include "app/base/ByteCountText.h"
#include "app/container/ContainerBackendError.h"
#include "app/container/ContainerRowText.h"
#include "app/container/PrettyJSONString.h"
#include "app/model/LocalizedTextOrder.h"

#include "ContainerPersistence/JsonRecordDecoder.h"
#include "Services/ContainerAPIService/Client/ContainerClient.h"
#include "Services/ContainerImagesService/Client/ClientImage.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <set>

namespace pallinor {
namespace {

using ContainerImagesServiceClient::ClientImage;
using ContainerPersistence::ContainerSystemConfig;

// Decodes an empty record, so the configuration consists of nothing but its defaults.
ContainerSystemConfig defaultSystemConfig() {
    return ContainerPersistence::decodeJsonRecord<ContainerSystemConfig>("{}");
}

// Compares whole strings, so a reference has to be spelled exactly as the configuration spells it;
// a shortened form of the same name does not match.
bool isProtected(const std::string& reference, const ContainerSystemConfig& config) {
    return reference == config.build().image() || reference == config.vminit().image();
}

// The digest without its algorithm, cut to the identifier's length: of the non-empty parts before and after
// the first separating colon, the last.
std::string shortDigest(std::string_view digest) {
    // Skips leading colons. For a digest that is empty or made of colons find_first_not_of returns
    // npos, which min turns into the size, so substr gets a valid start and parts comes out empty.
    const std::string_view parts = digest.substr(std::min(digest.find_first_not_of(':'), digest.size()));
    if (parts.empty()) {
        return identifierPrefix(digest);
    }
    const std::size_t colon = parts.find(':');
    const std::string_view rest = colon == std::string_view::npos ? std::string_view() : parts.substr(colon + 1);
    // "sha256:abcd" gives "abcd"; "sha256:" has nothing after the colon and gives "sha256"; "abcd"
    // has no colon and is used whole.
    return identifierPrefix(rest.empty() ? parts.substr(0, colon) : rest);
}

std::string imageSizeText(const ContainerResource::ImageResource& resource) {
    std::int64_t sum = 0;
    for (const auto& variant : resource.variants()) {
        if (__builtin_add_overflow(sum, variant.size, &sum)) {
            // The builtin has stored the wrapped sum, so it must be replaced. A total that grows
            // too large stays at the maximum, since each further positive size overflows again.
            sum = variant.size > 0 ? std::numeric_limits<std::int64_t>::max() : 0;
        }
    }
    // A total of zero or less shows the placeholder instead of a size.
    return sum < 1 ? std::string(missingRowText) : byteCountText(sum);
}

// The resource and the complete row are both made inside the try, so the fallback replaces the row
// as a whole and never mixes the two sources. One unreadable image therefore does not fail the
// listing.
ImageRow makeImageRow(const ClientImage& image, const ContainerSystemConfig& config) {
    try {
        const ContainerResource::ImageResource resource = image.toImageResource(config);
        return ImageRow{.id = identifierPrefix(resource.id()),
                        .name = resource.displayReference(),
                        .created = displayDateText(resource.creationDate()),
                        .mediaType = resource.configuration().descriptor.mediaType,
                        .size = imageSizeText(resource),
                        .variantCount = static_cast<int>(resource.variants().size()),
                        .rawJSON = prettyJSONString(resource)};
    } catch (const std::exception&) {
        // An image whose content cannot be read still gets a row, from its own description.
        return ImageRow{.id = shortDigest(image.digest()),
                        .name = image.reference(),
                        .created = std::string(missingRowText),
                        .mediaType = image.descriptor().mediaType,
                        .size = std::string(missingRowText),
                        .variantCount = 0,
                        .rawJSON = prettyJSONString(image.description())};
    }
}

// Untagged: a digest reference, no colon at all, a colon that belongs to a registry port, or a bare colon.
bool isUntagged(const std::string& reference) {
    // Tested first, because the last colon of "app@sha256:ab" belongs to the digest and would pass
    // for a tag below.
    if (reference.find('@') != std::string::npos) {
        return true;
    }
    const std::size_t colon = reference.rfind(':');
    if (colon == std::string::npos) {
        return true;
    }
    const std::size_t slash = reference.rfind('/');
    // In "host:5000/app" the last colon (4) lies before the last slash (9), so it marks a port and
    // the reference is untagged. In "host:5000/app:1" the last colon (13) follows the slash and
    // has text after it, so the reference is tagged. "app:" ends in its colon and is untagged.
    return (slash != std::string::npos && slash > colon) || colon + 1 == reference.size();
}

// No status filter is set, so a stopped container keeps its image in use too. Containers sharing
// an image collapse into one entry.
std::set<std::string> referencesInUse(ContainerXPC::Clock& clock) {
    const ContainerAPIClient::ContainerClient containers(clock);
    std::set<std::string> inUse;
    for (const auto& snapshot : containers.list(ContainerResource::ContainerListFilters::all().withoutMachines())) {
        inUse.insert(snapshot.configuration.image.reference);
    }
    return inUse;
}

} // namespace

std::vector<ImageRow> ContainerAPIBackend::fetchImages() {
    const ContainerSystemConfig config = defaultSystemConfig();
    std::vector<ClientImage> images = ClientImage::list();
    std::erase_if(images, [&config](const ClientImage& image) { return isProtected(image.reference(), config); });
    // Stable, so references that differ only in case keep the order in which the service listed
    // them.
    std::stable_sort(images.begin(), images.end(), [](const ClientImage& left, const ClientImage& right) {
        return localizedCaseInsensitiveCompare(left.reference(), right.reference()) < 0;
    });
    std::vector<ImageRow> rows;
    rows.reserve(images.size());
    for (const ClientImage& image : images) {
        rows.push_back(makeImageRow(image, config));
    }
    return rows;
}

// Force here means that a missing image is not an error; it is not handed on to the removal. A
// protected image is skipped silently, so the call can succeed without having deleted anything.
void ContainerAPIBackend::deleteImage(const std::string& reference, bool force) {
    const ContainerSystemConfig config = defaultSystemConfig();
    const ContainerImagesServiceClient::ImageLookup found = ClientImage::get(std::vector{reference}, config);
    if (!found.error.empty() && !force) {
        throw ContainerBackendError::imageNotFound(reference);
    }
    for (const ClientImage& image : found.images) {
        if (!isProtected(image.reference(), config)) {
            ClientImage::remove(image.reference(), false);
        }
    }
    // Runs once after the loop, and also when nothing was removed.
    ClientImage::cleanUpOrphanedBlobs();
}

// Pulling and unpacking count as one operation: if the unpacking throws, the caller sees a failure
// although the pull has finished, and the pulled image is not removed here.
void ContainerAPIBackend::pullImage(const std::string& reference) {
    const ContainerSystemConfig config = defaultSystemConfig();
    const ClientImage image =
        ClientImage::pull(reference, std::nullopt, Cofferly::RequestScheme::automatic, config, nullptr, 3);
    image.unpack(std::nullopt, nullptr);
}

// With removeAll the candidates are the images no container refers to, tagged or not; without it
// they are the untagged ones, and the containers are not asked for. Protected images are passed
// over in both modes, inside the loop.
void ContainerAPIBackend::pruneImages(bool removeAll) {
    const ContainerSystemConfig config = defaultSystemConfig();
    std::vector<ClientImage> candidates = ClientImage::list();
    if (removeAll) {
        const std::set<std::string> inUse = referencesInUse(clock_);
        std::erase_if(candidates, [&inUse](const ClientImage& image) { return inUse.contains(image.reference()); });
    } else {
        std::erase_if(candidates, [](const ClientImage& image) { return !isUntagged(image.reference()); });
    }
    std::vector<std::exception_ptr> failures;
    for (const ClientImage& image : candidates) {
        if (isProtected(image.reference(), config)) {
            continue;
        }
        try {
            ClientImage::remove(image.reference(), false);
        } catch (const std::exception&) {
            failures.push_back(std::current_exception());
        }
    }
    // Comes before the throw, so the clean-up for images that were removed still happens when
    // others failed.
    ClientImage::cleanUpOrphanedBlobs();
    if (!failures.empty()) {
        throw ContainerBackendError::aggregate(std::move(failures));
    }
}

void ContainerAPIBackend::tagImage(const std::string& source, const std::string& target) {
    const ContainerSystemConfig config = defaultSystemConfig();
    const ClientImage image = ClientImage::get(source, config);
    // The target is normalised with the same default configuration that the source was looked up
    // with, so both names follow the same rules.
    image.tag(ClientImage::normalizeReference(target, config));
}

} // namespace pallinor
