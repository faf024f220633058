#include "app/model/ResourceListFiltering.h"

#include "app/base/UnicodeText.h"

namespace pallinor::ResourceListFiltering {

std::string normalizedQuery(std::string_view matching) {
    return lowercased(trimmingWhitespaceAndNewlines(matching));
}

bool fieldContains(std::string_view field, std::string_view normalized) {
    return lowercased(field).find(normalized) != std::string::npos;
}

} // namespace pallinor::ResourceListFiltering
