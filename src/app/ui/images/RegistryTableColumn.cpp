/*
 * Picks the row text behind each column, once for sorting and once, slightly altered, for display.
 */
#include "app/ui/images/RegistryTableColumn.h"

#include <cctype>

namespace pallinor {

// The result views the row's own strings for the last three columns, so it must not outlive the
// row.
std::string_view registrySortKey(const RegistryRow& row, RegistryTableColumn column) {
    switch (column) {
    case RegistryTableColumn::runtime:
        return rawValue(row.creatorCommand);
    case RegistryTableColumn::source:
        return row.source;
    case RegistryTableColumn::registry:
        return row.host;
    case RegistryTableColumn::auth:
        return row.authSummary;
    }
    return {};
}

std::string registryCellText(const RegistryRow& row, RegistryTableColumn column) {
    std::string text(registrySortKey(row, column));
    if (column == RegistryTableColumn::runtime && !text.empty()) {
        // std::toupper is undefined for negative values other than EOF, hence the unsigned char
        // cast.
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    }
    return text;
}

} // namespace pallinor
