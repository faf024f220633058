/*
 * Sets the starting widths, then listens for resizes and pushes a section that became too narrow
 * back to its minimum.
 */
#include "app/ui/kit/TableColumnWidths.h"

namespace pallinor {

void applyColumnWidths(QHeaderView* header, std::vector<int> minimumWidths, const std::vector<int>& idealWidths) {
    for (std::size_t section = 0; section < idealWidths.size(); ++section) {
        header->resizeSection(static_cast<int>(section), idealWidths[section]);
    }
    QObject::connect(header, &QHeaderView::sectionResized, header,
                     [header, minimums = std::move(minimumWidths)](int section, int, int size) {
                         const auto index = static_cast<std::size_t>(section);
                         if (index < minimums.size() && size < minimums[index]) {
                             // Emits sectionResized again, now with size equal to the minimum, so
                             // the test fails and the recursion ends.
                             header->resizeSection(section, minimums[index]);
                         }
                     });
}

} // namespace pallinor
