// ResourceLabels: the validated labels of a managed resource. A set can only be built from pairs that pass
// the label rules (keys of at most 128 characters in the DNS-like key pattern, "key=value" of at most 4096,
// counted in grapheme clusters); the first bad pair in key order throws its LabelError. JSON is a plain
// object of string members; reading validates. A plain value; equality compares the maps.
//   const ResourceLabels labels({{ResourceLabelKeys::role, ResourceRoleValues::builtin}});
//   labels.isBuiltin();   // true
#pragma once

#include "ContainerResource/Common/AppError.h"

#include "app/base/Json.h"
#include "app/base/JsonReader.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace ContainerResource {

namespace ResourceLabelKeys {
inline constexpr const char* plugin = "div.azeva.ririzurud.plugin";
inline constexpr const char* role = "div.azeva.ririzurud.resource.role";
} // namespace ResourceLabelKeys

namespace ResourceRoleValues {
inline constexpr const char* builder = "builder";
inline constexpr const char* builtin = "builtin";
} // namespace ResourceRoleValues

class ResourceLabels {
public:
    using Map = std::map<std::string, std::string>;

    static constexpr std::int64_t keyLengthMax = 128;
    static constexpr std::int64_t labelLengthMax = 4096;

    class LabelError : public AppError {
    public:
        LabelError(AppErrorCode code, ErrorMetadata metadata);
        const AppErrorCode& code() const override { return code_; }
        const ErrorMetadata& metadata() const override { return metadata_; }
        std::exception_ptr underlyingError() const override { return nullptr; }
        // The code followed by the metadata pairs: "invalid_label_key_content (key=Bad)".
        const char* what() const noexcept override { return text_.c_str(); }

    private:
        AppErrorCode code_;
        ErrorMetadata metadata_;
        std::string text_;
    };

    ResourceLabels() = default;
    // Throws LabelError for the first invalid pair in key order.
    explicit ResourceLabels(Map labels);
    // The labels when all are valid, else the empty set: for labels from data this system does not control.
    static ResourceLabels validOrEmpty(const Map& labels);

    static void validateLabelKey(const std::string& key);
    static void validateLabel(const std::string& key, const std::string& value);

    const Map& dictionary() const { return labels_; }
    std::optional<std::string> operator[](const std::string& key) const;
    Map::const_iterator begin() const { return labels_.begin(); }
    Map::const_iterator end() const { return labels_.end(); }
    std::size_t count() const { return labels_.size(); }
    bool isEmpty() const { return labels_.empty(); }
    bool isBuiltin() const;

    static ResourceLabels fromJSON(const pallinor::ValueReader& value);
    pallinor::Json toJSON() const;

    friend bool operator==(const ResourceLabels&, const ResourceLabels&) = default;

private:
    Map labels_;
};

} // namespace ContainerResource
