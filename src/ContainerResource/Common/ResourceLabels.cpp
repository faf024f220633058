/*
 * Checks labels against the key and length rules and reports a breach as a LabelError with a
 * ready-made text. The map constructor is the gate for filled sets: reading JSON and
 * validOrEmpty() both go through it, the first letting the error out, the second trading it for an
 * empty set. Lookups then work on a map whose pairs have passed.
 */
#include "ContainerResource/Common/ResourceLabels.h"

#include "app/base/JsonWriter.h"
#include "app/base/TextPattern.h"
#include "app/base/UnicodeText.h"

namespace ContainerResource {

// Members are initialised in declaration order, so code_ is filled before text_ copies its
// rawValue; the parameter has been moved from by then.
ResourceLabels::LabelError::LabelError(AppErrorCode code, ErrorMetadata metadata)
    : code_(std::move(code))
    , metadata_(std::move(metadata))
    , text_(code_.rawValue) {
    std::string details;
    for (const auto& [name, value] : metadata_) {
        details += (details.empty() ? "" : ", ") + name + "=" + value;
    }
    if (!details.empty()) {
        text_ += " (" + details + ")";
    }
}

ResourceLabels::ResourceLabels(Map labels)
    : labels_(std::move(labels)) {
    for (const auto& [key, value] : labels_) {
        validateLabel(key, value);
    }
}

ResourceLabels ResourceLabels::validOrEmpty(const Map& labels) {
    try {
        return ResourceLabels(labels);
    } catch (const LabelError&) {
        return {};
    }
}

void ResourceLabels::validateLabelKey(const std::string& key) {
    // Compiled once, on the first call. "a.b/c-d" matches; "Bad", "-a", "a..b", "a/" and the empty
    // key do not.
    static const pallinor::TextPattern keyPattern(
        "[a-z0-9](?:[a-z0-9-]*[a-z0-9])?(?:\\.[a-z0-9](?:[a-z0-9-]*[a-z0-9])?)*"
        "(?:/(?:[a-z0-9](?:[a-z0-9-]*[a-z0-9])?(?:\\.[a-z0-9](?:[a-z0-9-]*[a-z0-9])?)*))*");
    // Length is tested first, so a key that is both too long and malformed reports the length.
    if (static_cast<std::int64_t>(pallinor::graphemeClusterCount(key)) > keyLengthMax) {
        throw LabelError(AppErrorCode::invalidLabelKeyLength,
                         {{"key", key}, {"maxLength", std::to_string(keyLengthMax)}});
    }
    if (!keyPattern.matchesWhole(key)) {
        throw LabelError(AppErrorCode::invalidLabelKeyContent, {{"key", key}});
    }
}

void ResourceLabels::validateLabel(const std::string& key, const std::string& value) {
    validateLabelKey(key);
    // The "=" counts towards the limit: an ASCII key of 128 characters leaves 3967 for an ASCII
    // value.
    const std::string label = key + "=" + value;
    if (static_cast<std::int64_t>(pallinor::graphemeClusterCount(label)) > labelLengthMax) {
        throw LabelError(AppErrorCode::invalidLabelLength,
                         {{"label", label}, {"maxLength", std::to_string(labelLengthMax)}});
    }
}

std::optional<std::string> ResourceLabels::operator[](const std::string& key) const {
    if (const auto found = labels_.find(key); found != labels_.end()) {
        return found->second;
    }
    return std::nullopt;
}

bool ResourceLabels::isBuiltin() const {
    // Without a role label the lookup gives nullopt, which equals no string, so the answer is
    // false.
    return (*this)[ResourceLabelKeys::role] == std::string(ResourceRoleValues::builtin);
}

ResourceLabels ResourceLabels::fromJSON(const pallinor::ValueReader& value) {
    return ResourceLabels(value.read<Map>());
}

pallinor::Json ResourceLabels::toJSON() const {
    return pallinor::writeJson(labels_);
}

} // namespace ContainerResource
