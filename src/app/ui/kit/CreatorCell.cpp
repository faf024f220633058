/*
 * Shows the string creatorSortKey returns, so a cell's text and its sort key agree.
 */
#include "app/ui/kit/CreatorCell.h"

namespace pallinor {

QString creatorCellText(std::optional<ObjectCreatorCommand> creator) {
    if (!creator) {
        return QString::fromUtf8("\u2014");
    }
    const std::string_view key = creatorSortKey(creator);
    return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

} // namespace pallinor
