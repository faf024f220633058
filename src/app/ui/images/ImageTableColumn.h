// ImageTableColumn: the five columns of the Images table, left to right, with their header texts and widths in
// points (a minimum and an ideal width each, no maximum).
//   imageTableColumnInfo(ImageTableColumn::size).title;   // "Size"
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace pallinor {

enum class ImageTableColumn { id, image, created, size, creator };

inline constexpr int imageTableColumnCount = 5;

struct ImageTableColumnInfo {
    std::string_view title;
    int minimumWidth;
    int idealWidth;
};

inline constexpr std::array<ImageTableColumnInfo, imageTableColumnCount> imageTableColumns{{
    {"ID", 180, 240},
    {"Image", 220, 320},
    {"Created", 180, 220},
    {"Size", 100, 150},
    {"Creator", 80, 100},
}};

} // namespace pallinor
