/*
 * Reads and writes an enumeration case stored as the one recognised key of an object. The reader
 * returned for the case's value carries a path extended by that key, so later errors point inside
 * the case.
 */
#include "app/base/OneKeyObject.h"

#include <optional>

namespace pallinor {

OneKeyCase readOneKeyCase(const ValueReader& value, std::span<const std::string_view> caseNames) {
    const ObjectReader object = value.object();
    std::optional<OneKeyCase> found;
    for (const auto& [key, member] : object.json().items()) {
        for (std::size_t index = 0; index < caseNames.size(); ++index) {
            if (caseNames[index] != key) {
                continue;
            }
            // A second known key fails here: for the names on and off, {"on":1,"off":2} is refused
            // while {"on":1,"x":2} passes.
            if (found) {
                object.fail(DecodingError::Kind::typeMismatch, "Invalid number of keys found, expected one.");
            }
            found.emplace(
                OneKeyCase{index, caseNames[index], ValueReader(member, detail::childPath(object.path(), key))});
        }
    }
    if (!found) {
        object.fail(DecodingError::Kind::typeMismatch, "Invalid number of keys found, expected one.");
    }
    return *found;
}

Json writeOneKeyCase(std::string_view caseName, Json value) {
    Json object = Json::object();
    object[std::string(caseName)] = std::move(value);
    return object;
}

} // namespace pallinor
