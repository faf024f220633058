// ClientImage's listing and lookup on the fake images service, and the stored and display forms of references.
#include "ImagesServiceClientTest.h"

#include "Services/ContainerImagesService/Client/ClientImage.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace ContainerImagesServiceClient::test {
namespace {

using ContainerResource::ImageDescription;

// A stored image whose descriptor carries the image-name annotation when one is given.
ImageDescription stored(const std::string& reference, const std::optional<std::string>& name = std::nullopt) {
    // All images made here share one digest and size, so only the reference and the annotation can
    // tell them apart in a lookup.
    ImageDescription image{reference,
                           {"application/vnd.oci.image.index.v1+json", "sha256:" + std::string(64, 'a'), 10}};
    if (name) {
        image.descriptor.annotations = {{Cofferly::OCIAnnotationKeys::imageName, *name}};
    }
    return image;
}

class ClientImageLookupTest : public ImagesServiceClientTest {};

// One lookup: the images the service holds, the reference asked for and the one expected back.
struct LookupCase {
    const char* name;
    std::vector<ImageDescription> images;
    std::string reference;
    std::string found; // the reference of the image found
};

TEST_F(ClientImageLookupTest, FindsByNameAnnotationThenByReference) {
    // The name annotation is tried before the reference. For "web:1", a single image annotated so
    // wins although docker.io/library/web:1 is stored too. When several carry the name, the one
    // whose own reference equals it is taken; when none does, as with "web:2", the search goes on
    // to the normalized reference docker.io/library/web:2.
    const LookupCase cases[] = {
        // The name search compares "alpine:latest"; the plain comparison then meets the stored form.
        {"one word against the stored form",
         {stored("docker.io/library/alpine:latest", "docker.io/library/alpine:latest")},
         "alpine",
         "docker.io/library/alpine:latest"},
        {"the only annotated image",
         {stored("docker.io/library/web:1"), stored("elsewhere/web:1", "web:1")},
         "web:1",
         "elsewhere/web:1"},
        {"of two annotated, the one under the name",
         {stored("a.local/web:1", "web:1"), stored("web:1", "web:1")},
         "web:1",
         "web:1"},
        {"of two annotated under other names, the stored form",
         {stored("a.local/web:2", "web:2"), stored("b.local/web:2", "web:2"), stored("docker.io/library/web:2")},
         "web:2",
         "docker.io/library/web:2"},
        {"the reference exactly as given",
         {stored("localhost:5000/tools")},
         "localhost:5000/tools",
         "localhost:5000/tools"},
    };
    const ContainerSystemConfig config = systemConfig();
    for (const LookupCase& lookup : cases) {
        storeImages(lookup.images);
        // The comparison is on the reference, since the digests are equal in all rows.
        EXPECT_EQ(ClientImage::get(lookup.reference, config).reference(), lookup.found) << lookup.name;
    }
}

TEST_F(ClientImageLookupTest, LookupFailures) {
    storeImages({stored("docker.io/library/alpine:latest")});
    const ContainerSystemConfig config = systemConfig();
    const Failure missing = failureOf([&] { ClientImage::get("nothing", config); });
    EXPECT_EQ(missing.code, Code::notFound);
    // The message repeats the reference as the caller typed it, not its normalized form.
    EXPECT_EQ(missing.message, "image with reference nothing");
    // A malformed reference is told apart from one that is merely absent.
    EXPECT_EQ(failureOf([&] { ClientImage::get("Not A Name", config); }).code, Code::invalidArgument);

    // The batch form does not throw for single references: the failing ones, malformed or missing,
    // are collected in error in the order given. Duplicates are not merged, so "alpine" twice
    // yields two images.
    const ImageLookup lookup = ClientImage::get({"alpine", "Not A Name", "missing", "alpine"}, config);
    ASSERT_EQ(lookup.images.size(), 2u);
    EXPECT_EQ(lookup.images[1].reference(), "docker.io/library/alpine:latest");
    EXPECT_EQ(lookup.error, (std::vector<std::string>{"Not A Name", "missing"}));
    // Two single lookups and one batch of four names make three lists. The malformed name costs
    // one as well, and the batch shares a single list among its names.
    EXPECT_EQ(requestCount("imageList"), 3u) << "one list per lookup";

    scriptError("imageList", "internalError", "store unreadable");
    // The list is requested even for an empty batch, so a failure of the service still surfaces.
    EXPECT_EQ(failureOf([&] { ClientImage::get(std::vector<std::string>{}, config); }).message, "store unreadable");
    // A reply without the expected key is an error of its own, not an empty list.
    scriptOmit("imageList", Json::array({"imageDescriptions"}));
    const Failure empty = failureOf([] { ClientImage::list(); });
    EXPECT_EQ(empty.code, Code::empty);
    EXPECT_EQ(empty.message, "imageDescriptions not received");
}

// One conversion: config holds the settings that differ from the defaults, so an empty object
// means docker.io as the registry.
struct FormCase {
    const char* name;
    Json config;
    std::string reference;
    std::string expected;
};

TEST(ImageReferenceForms, Normalize) {
    // Missing parts are filled in: "alpine" gets the domain, "library/" and ":latest". "library/"
    // is not added under the private registry, where "team/app:2" only gains the domain. The
    // configured guest-init image is exempt by exact text, so "vminit:1" is expanded although only
    // its tag differs from "vminit:latest".
    const FormCase cases[] = {
        {"a word gains the registry and the tag", Json::object(), "alpine", "docker.io/library/alpine:latest"},
        {"a path on a registry keeps it", Json::object(), "ghcr.io/owner/tool", "ghcr.io/owner/tool:latest"},
        {"a private registry",
         {{"registry", {{"domain", "registry.example.com"}}}},
         "team/app:2",
         "registry.example.com/team/app:2"},
        {"the guest-init image stays as it is",
         {{"vminit", {{"image", "vminit:latest"}}}},
         "vminit:latest",
         "vminit:latest"},
        {"another image without a domain does not",
         {{"vminit", {{"image", "vminit:latest"}}}},
         "vminit:1",
         "docker.io/library/vminit:1"},
    };
    for (const FormCase& form : cases) {
        EXPECT_EQ(ClientImage::normalizeReference(form.reference, systemConfig(form.config)), form.expected)
            << form.name;
    }
    // Capitals are not allowed in a repository name, so normalizing fails instead of lowering
    // them.
    EXPECT_EQ(failureOf([] { ClientImage::normalizeReference("UPPER", systemConfig()); }).code, Code::invalidArgument);
}

TEST(ImageReferenceForms, Denormalize) {
    const std::string digest = "sha256:" + std::string(64, 'b');
    const Json privateRegistry = {{"registry", {{"domain", "registry.example.com"}}}};
    // The domain is removed only if it is the configured registry, and "library/" goes with it
    // only for Docker Hub's hosts. With both a tag and a digest, the digest is dropped; a digest
    // alone is kept, since nothing else would identify the image. No tag is invented: "busybox"
    // stays without ":latest".
    const FormCase cases[] = {
        {"the default registry", Json::object(), "docker.io/library/alpine:3.20", "alpine:3.20"},
        {"a tag and a digest keep the tag", Json::object(), "docker.io/library/alpine:3.20@" + digest, "alpine:3.20"},
        {"a digest alone", Json::object(), "docker.io/library/alpine@" + digest, "alpine@" + digest},
        {"another registry is unchanged", Json::object(), "ghcr.io/library/alpine:3.20", "ghcr.io/library/alpine:3.20"},
        {"no domain is unchanged", Json::object(), "library/alpine:3.20", "library/alpine:3.20"},
        {"a private registry keeps library/", privateRegistry, "registry.example.com/library/app:1", "library/app:1"},
        {"the registry's API host",
         {{"registry", {{"domain", "registry-1.docker.io"}}}},
         "registry-1.docker.io/library/busybox",
         "busybox"},
    };
    for (const FormCase& form : cases) {
        EXPECT_EQ(ClientImage::denormalizeReference(form.reference, systemConfig(form.config)), form.expected)
            << form.name;
    }
}

} // namespace
} // namespace ContainerImagesServiceClient::test
