// ImageResource: the display record of one local image, one variant per platform it holds; a managed resource
// identified by its root digest without the algorithm. Its labels are the root descriptor's annotations when
// all pass the label rules, else none. displayReference is not coded: read back it is the name. A plain value.
//   const ImageResource image(ImageResource::ImageConfiguration(description, Date::now()), variants);
//   image.id();   // the 64 hex digits of "sha256:..."
#pragma once

#include "ContainerResource/Common/DateCoding.h"
#include "ContainerResource/Common/ResourceLabels.h"
#include "ContainerResource/Image/ImageDescription.h"

#include "Cofferly/OCIImageConfig.h"
#include "Cofferly/OCIPlatform.h"

#include "app/base/Date.h"

#include <optional>
#include <string>
#include <vector>

namespace ContainerResource {

class ImageResource {
public:
    struct ImageConfiguration {
        pallinor::Date creationDate;
        std::string name;
        Cofferly::OCIDescriptor descriptor;

        ImageConfiguration(const ImageDescription& description, pallinor::Date creationDate);

        static ImageConfiguration fromJSON(const pallinor::ObjectReader& reader);
        pallinor::Json toJSON(DateCoding coding = DateCoding::secondsSinceReferenceDate) const;
    };

    struct Variant {
        Cofferly::OCIPlatform platform;
        std::string digest;
        std::int64_t size = 0;
        Cofferly::OCIImageConfig config;

        static Variant fromJSON(const pallinor::ObjectReader& reader);
        pallinor::Json toJSON() const;
    };

    ImageResource(ImageConfiguration configuration, std::vector<Variant> variants,
                  std::optional<std::string> displayReference = std::nullopt);

    const ImageConfiguration& configuration() const { return configuration_; }
    const std::vector<Variant>& variants() const { return variants_; }
    const std::string& displayReference() const { return displayReference_; }

    std::string id() const;
    const std::string& name() const { return configuration_.name; }
    pallinor::Date creationDate() const { return configuration_.creationDate; }
    ResourceLabels labels() const;

    // True when the text parses as an image reference.
    static bool nameValid(const std::string& name);
    static std::string generateId();

    static ImageResource fromJSON(const pallinor::ObjectReader& reader);
    pallinor::Json toJSON(DateCoding coding = DateCoding::secondsSinceReferenceDate) const;

private:
    ImageConfiguration configuration_;
    std::vector<Variant> variants_;
    std::string displayReference_;
};

} // namespace ContainerResource
