/*
 * Small helpers that shorten identifiers, write dates as ISO 8601 text without fractions and put
 * machine rows in display order.
 */
#include "app/container/ContainerRowText.h"

#include "app/base/UnicodeText.h"
#include "app/model/LocalizedTextOrder.h"

#include <algorithm>

namespace pallinor {

std::string identifierPrefix(std::string_view identifier, std::size_t count) {
    const std::u32string points = codePoints(identifier);
    std::string prefix;
    // Counts code points, not bytes, so a multi-byte character is never cut; a shorter identifier
    // comes back whole.
    for (std::size_t i = 0; i < points.size() && i < count; ++i) {
        appendUtf8(prefix, points[i]);
    }
    return prefix;
}

std::string displayDateText(Date date) {
    return date.iso8601(Iso8601Fraction::none);
}

void sortMachineRows(std::vector<MachineRow>& rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const MachineRow& left, const MachineRow& right) {
        if (left.isDefault != right.isDefault) {
            return left.isDefault;
        }
        return localizedCaseInsensitiveCompare(left.id, right.id) < 0;
    });
}

} // namespace pallinor
