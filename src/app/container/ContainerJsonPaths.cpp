/*
 * Looks up values in parsed JSON by a path of keys and reports whatever does not fit as nothing.
 * The typed readers all go through nestedValue() and then check the kind of value they got.
 */
#include "app/container/ContainerJsonPaths.h"

#include "app/base/JsonNumber.h"
#include "app/base/UnicodeText.h"

namespace pallinor::ContainerCLI {

const Json* nestedValue(const KeyPath& path, const Json& object) {
    const Json* current = &object;
    for (std::string_view key : path) {
        if (!current->is_object()) {
            return nullptr;
        }
        const auto found = current->find(key);
        if (found == current->end()) {
            return nullptr;
        }
        // Points into the caller's object without copying, so the result is valid only while that
        // object lives unchanged.
        current = &*found;
    }
    return current;
}

std::optional<std::string> stringArrayValue(const KeyPath& path, std::string_view field, const Json& object) {
    const Json* array = nestedValue(path, object);
    if (array == nullptr || !array->is_array()) {
        return std::nullopt;
    }
    // Checked before any joining: a single element that is no object voids the whole result,
    // whereas an object without the field is merely skipped below.
    for (const Json& element : *array) {
        if (!element.is_object()) {
            return std::nullopt;
        }
    }
    // Stays empty until the first string is found, which keeps "no string" apart from an empty
    // one: the values "" and "a" join to ", a".
    std::optional<std::string> joined;
    for (const Json& element : *array) {
        const Json* value = nestedValue({field}, element);
        if (value != nullptr && value->is_string()) {
            joined =
                joined ? *joined + ", " + value->get_ref<const std::string&>() : value->get_ref<const std::string&>();
        }
    }
    return joined;
}

std::optional<std::int64_t> int64Value(const KeyPath& path, const Json& object) {
    const Json* value = nestedValue(path, object);
    return value == nullptr ? std::nullopt : clampedInt64(*value);
}

std::optional<bool> boolValue(const KeyPath& path, const Json& object) {
    const Json* value = nestedValue(path, object);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (value->is_boolean()) {
        return value->get<bool>();
    }
    if (value->is_number()) {
        return value->get<double>() != 0;
    }
    return std::nullopt;
}

std::optional<std::string> firstStringValue(const std::vector<KeyPath>& paths, const Json& object) {
    for (const KeyPath& path : paths) {
        const Json* value = nestedValue(path, object);
        if (value != nullptr && value->is_string()) {
            std::string trimmed = trimmingWhitespaceAndNewlines(value->get_ref<const std::string&>());
            if (!trimmed.empty()) {
                // A blank string or another kind of value does not end the search; the next path
                // gets its turn, so the order of paths is their priority.
                return trimmed;
            }
        }
    }
    return std::nullopt;
}

} // namespace pallinor::ContainerCLI
