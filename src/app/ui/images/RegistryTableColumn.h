// RegistryTableColumn: the four columns of the Registries table, left to right, with their header texts, their
// widths in points and what each shows and sorts by. Pure.
//   registryTableColumns[0].title;                                  // "Runtime"
//   registryCellText(row, RegistryTableColumn::runtime);            // "Docker"
#pragma once

#include "app/model/RegistryRow.h"

#include <array>
#include <string>
#include <string_view>

namespace pallinor {

enum class RegistryTableColumn { runtime, source, registry, auth };

inline constexpr int registryTableColumnCount = 4;

struct RegistryTableColumnInfo {
    std::string_view title;
    int minimumWidth;
    int idealWidth;
};

inline constexpr std::array<RegistryTableColumnInfo, registryTableColumnCount> registryTableColumns{{
    {"Runtime", 100, 120},
    {"Source", 150, 180},
    {"Registry", 240, 360},
    {"Auth", 160, 240},
}};

// The text the column sorts by: the runtime's raw text ("container", "docker") for Runtime.
std::string_view registrySortKey(const RegistryRow& row, RegistryTableColumn column);
// What the cell shows: the sort key, the Runtime's with its first letter capitalised.
std::string registryCellText(const RegistryRow& row, RegistryTableColumn column);

} // namespace pallinor
