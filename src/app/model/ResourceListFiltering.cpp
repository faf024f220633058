/*
 * Narrows lists of networks, volumes and machines to the rows that contain the search text. The
 * public functions hand their rows to `kept`, which normalises the query once and then asks a
 * matcher about each row. The matchers go through fieldContains, which lower-cases the field but
 * expects the query to be lower-cased already.
 */
#include "app/model/ResourceListFiltering.h"

#include "app/base/UnicodeText.h"

#include <string>

namespace pallinor::ResourceListFiltering {
namespace {

bool fieldContains(std::string_view field, std::string_view normalizedQuery) {
    return lowercased(field).find(normalizedQuery) != std::string::npos;
}

template<class Row, class Matches>
std::vector<Row> kept(const std::vector<Row>& rows, std::string_view matching, Matches matches) {
    const std::string query = lowercased(trimmingWhitespaceAndNewlines(matching));
    // Tested after trimming, so a query of blanks also returns a copy of the full list.
    if (query.empty()) {
        return rows;
    }
    std::vector<Row> result;
    for (const Row& row : rows) {
        if (matches(row, query)) {
            result.push_back(row);
        }
    }
    return result;
}

// Networks and volumes are searched by name alone.
template<class Row>
std::vector<Row> keptByName(const std::vector<Row>& rows, std::string_view matching) {
    return kept(rows, matching, [](const Row& row, std::string_view query) { return fieldContains(row.name, query); });
}

} // namespace

std::vector<NetworkRow> networks(const std::vector<NetworkRow>& rows, std::string_view matching) {
    return keptByName(rows, matching);
}

std::vector<VolumeRow> volumes(const std::vector<VolumeRow>& rows, std::string_view matching) {
    return keptByName(rows, matching);
}

std::vector<MachineRow> machines(const std::vector<MachineRow>& rows, std::string_view matching) {
    return kept(rows, matching, [](const MachineRow& row, std::string_view query) {
        // The fields are searched one at a time, so a query cannot match across the end of one and
        // the start of the next.
        return fieldContains(row.id, query) || fieldContains(row.status, query) || fieldContains(row.ipAddress, query);
    });
}

} // namespace pallinor::ResourceListFiltering
