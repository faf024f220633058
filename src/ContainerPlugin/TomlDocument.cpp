/*
 * Parses the text with toml++ and copies the resulting tree, node by node, into a JSON value.
 * toJson calls itself for tables and arrays and carries the key path down, so that a refused value
 * can be located.
 */
#include "ContainerPlugin/TomlDocument.h"

#include "app/base/DecodingError.h"

#include <sstream>

#include <toml++/toml.h>

namespace ContainerPlugin {
namespace {

using pallinor::DecodingError;
using pallinor::Json;

Json toJson(const toml::node& node, const std::string& path) {
    if (const toml::table* table = node.as_table()) {
        Json object = Json::object();
        for (const auto& [key, value] : *table) {
            const std::string name(key.str());
            // The top level adds no leading dot: key b inside table a has the path "a.b".
            object[name] = toJson(value, path.empty() ? name : path + "." + name);
        }
        return object;
    }
    if (const toml::array* array = node.as_array()) {
        Json list = Json::array();
        for (std::size_t index = 0; index < array->size(); ++index) {
            // Indexes count from 0, so key x in the second table of list a has the path "a[1].x".
            list.push_back(toJson(*array->get(index), path + "[" + std::to_string(index) + "]"));
        }
        return list;
    }
    if (const auto* text = node.as_string()) {
        return text->get();
    }
    if (const auto* integer = node.as_integer()) {
        return integer->get();
    }
    if (const auto* number = node.as_floating_point()) {
        return number->get();
    }
    if (const auto* boolean = node.as_boolean()) {
        return boolean->get();
    }
    // Only date, time and date-time nodes get this far; the other kinds have returned above.
    throw DecodingError(DecodingError::Kind::dataCorrupted, path, "TOML dates and times are not supported");
}

} // namespace

Json parseTomlDocument(std::string_view text, std::string_view source) {
    try {
        return toJson(toml::parse(text, source), "");
    } catch (const toml::parse_error& error) {
        std::ostringstream where;
        where << error.source().begin;
        throw DecodingError(DecodingError::Kind::dataCorrupted, "",
                            std::string(error.description()) + " (" + std::string(source) + " " + where.str() + ")");
    }
}

} // namespace ContainerPlugin
