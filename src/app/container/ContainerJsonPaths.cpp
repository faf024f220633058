#include "app/container/ContainerJsonPaths.h"

#include "app/base/UnicodeText.h"

#include <cmath>
#include <limits>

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
        current = &*found;
    }
    return current;
}

std::optional<std::string> stringArrayValue(const KeyPath& path, std::string_view field, const Json& object) {
    const Json* array = nestedValue(path, object);
    if (array == nullptr || !array->is_array()) {
        return std::nullopt;
    }
    for (const Json& element : *array) {
        if (!element.is_object()) {
            return std::nullopt;
        }
    }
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
    if (value == nullptr) {
        return std::nullopt;
    }
    if (value->is_number_integer()) {
        return value->get<std::int64_t>();
    }
    if (value->is_number_unsigned()) {
        const auto number = value->get<std::uint64_t>();
        return number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? std::numeric_limits<std::int64_t>::max()
                   : static_cast<std::int64_t>(number);
    }
    if (value->is_number_float()) {
        const double number = std::trunc(value->get<double>());
        if (std::isnan(number)) {
            return 0;
        }
        if (number >= 9223372036854775807.0) {
            return std::numeric_limits<std::int64_t>::max();
        }
        if (number <= -9223372036854775808.0) {
            return std::numeric_limits<std::int64_t>::min();
        }
        return static_cast<std::int64_t>(number);
    }
    return std::nullopt;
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
                return trimmed;
            }
        }
    }
    return std::nullopt;
}

} // namespace pallinor::ContainerCLI
