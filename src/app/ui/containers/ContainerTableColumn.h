// ContainerTableColumn: the eight columns of the container table, left to right, with their header texts and
// widths in points. The Action column is the only one that cannot be sorted and the only one of fixed width.
//   int column = static_cast<int>(ContainerTableColumn::state);
//   containerTableColumnInfo(ContainerTableColumn::creator).title;   // "Creator"
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace pallinor {

enum class ContainerTableColumn { action, id, image, networks, created, started, state, creator };

inline constexpr int containerTableColumnCount = 8;

struct ContainerTableColumnInfo {
    std::string_view title;
    int minimumWidth; // the fixed width of the Action column
    int idealWidth;
};

inline constexpr std::array<ContainerTableColumnInfo, containerTableColumnCount> containerTableColumns{{
    {"Action", 42, 42},
    {"ID", 180, 240},
    {"Image", 220, 320},
    {"Networks", 120, 180},
    {"Created", 180, 220},
    {"Started", 160, 220},
    {"State", 90, 120},
    {"Creator", 80, 100},
}};

inline const ContainerTableColumnInfo& containerTableColumnInfo(ContainerTableColumn column) {
    return containerTableColumns.at(static_cast<std::size_t>(column));
}

} // namespace pallinor
