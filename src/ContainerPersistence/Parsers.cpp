/*
 * Lowercases a copy of the text once and compares it whole, so "TRUE" and "T" match while "yes",
 * "1" and empty text give nothing.
 */
#include "ContainerPersistence/Parsers.h"

#include "app/base/UnicodeText.h"

#include <string>

namespace ContainerPersistence::Parsers {

std::optional<bool> parseBool(std::string_view text) {
    const std::string lower = pallinor::lowercased(text);
    if (lower == "true" || lower == "t") {
        return true;
    }
    if (lower == "false" || lower == "f") {
        return false;
    }
    return std::nullopt;
}

} // namespace ContainerPersistence::Parsers
