// ResourceListFiltering: the search filters of the machines page and of the network pages of both runtimes.
// The query is trimmed of white space and line breaks and lower-cased; an empty query keeps every row, and the
// rows kept stay in the order given. Pure and thread-safe. Works on any row type with the fields it reads
// (`NetworkRow`, `MachineRow`).
//   auto shown = ResourceListFiltering::networks(rows, " BrIdge ");   // keeps "default-bridge"
#pragma once

#include <concepts>
#include <string>
#include <string_view>
#include <vector>

namespace pallinor::ResourceListFiltering {

// The query as the filters compare it: trimmed and lower-cased.
std::string normalizedQuery(std::string_view matching);

// True when `field`, lower-cased, contains the already normalized query.
bool fieldContains(std::string_view field, std::string_view normalized);

template<class Row>
requires requires(const Row& row) {
    { row.name } -> std::convertible_to<std::string_view>;
}
std::vector<Row> networks(const std::vector<Row>& rows, std::string_view matching) {
    const std::string query = normalizedQuery(matching);
    if (query.empty()) {
        return rows;
    }
    std::vector<Row> kept;
    for (const Row& row : rows) {
        if (fieldContains(row.name, query)) {
            kept.push_back(row);
        }
    }
    return kept;
}

template<class Row>
requires requires(const Row& row) {
    { row.id } -> std::convertible_to<std::string_view>;
    { row.status } -> std::convertible_to<std::string_view>;
    { row.ipAddress } -> std::convertible_to<std::string_view>;
}
std::vector<Row> machines(const std::vector<Row>& rows, std::string_view matching) {
    const std::string query = normalizedQuery(matching);
    if (query.empty()) {
        return rows;
    }
    std::vector<Row> kept;
    for (const Row& row : rows) {
        if (fieldContains(row.id, query) || fieldContains(row.status, query) || fieldContains(row.ipAddress, query)) {
            kept.push_back(row);
        }
    }
    return kept;
}

} // namespace pallinor::ResourceListFiltering
