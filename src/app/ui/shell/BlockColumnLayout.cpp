/*
 * Stacks items in a single pass, arrange(), which both heightForWidth() and setGeometry() use, so
 * the measured height and the actual placement cannot drift apart.
 */
#include "app/ui/shell/BlockColumnLayout.h"

#include <QWidget>

#include <algorithm>

namespace pallinor {

BlockColumnLayout::BlockColumnLayout(QWidget* parent)
    : QLayout(parent) {}

// The layout owns its items, so they are deleted here; takeAt(0) returns null once the list is
// empty, which ends the loop.
BlockColumnLayout::~BlockColumnLayout() {
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void BlockColumnLayout::addItem(QLayoutItem* item) {
    items_.append(item);
}

QLayoutItem* BlockColumnLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

// With margins of 10, spacing 5, width 300 and two items 20 and 30 high, the items get width 280
// at y 10 and 35, and the result is 75.
template<class Place>
int BlockColumnLayout::arrange(int width, Place place) const {
    const QMargins margins = contentsMargins();
    const int inner = std::max(0, width - margins.left() - margins.right());
    int y = margins.top();
    bool first = true;
    for (QLayoutItem* item : items_) {
        // Hidden items are skipped before the spacing is added, so they leave no gap.
        if (item->isEmpty()) {
            continue;
        }
        if (!first) {
            y += spacing();
        }
        first = false;
        const bool centred = (item->alignment() & Qt::AlignHCenter) != 0;
        const int itemWidth = centred ? std::min(inner, item->sizeHint().width()) : inner;
        const int height = item->hasHeightForWidth() ? item->heightForWidth(itemWidth) : item->sizeHint().height();
        place(item, margins.left() + (inner - itemWidth) / 2, y, itemWidth, height);
        y += height;
    }
    return y + margins.bottom();
}

int BlockColumnLayout::heightForWidth(int width) const {
    return arrange(width, [](QLayoutItem*, int, int, int, int) {});
}

QSize BlockColumnLayout::sizeHint() const {
    int width = 0;
    for (QLayoutItem* item : items_) {
        width = std::max(width, item->sizeHint().width());
    }
    const QMargins margins = contentsMargins();
    width += margins.left() + margins.right();
    return {width, heightForWidth(width)};
}

// Only the margins are demanded, so the content never stops the parent from shrinking.
QSize BlockColumnLayout::minimumSize() const {
    const QMargins margins = contentsMargins();
    return {margins.left() + margins.right(), margins.top() + margins.bottom()};
}

void BlockColumnLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect.width(), [&rect](QLayoutItem* item, int x, int y, int width, int height) {
        item->setGeometry(QRect(rect.x() + x, rect.y() + y, width, height));
    });
}

} // namespace pallinor
