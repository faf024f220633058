/*
 * Lays items out in rows that wrap at the available width, with trailing items pushed to the right
 * edge of their line. One list holds the ordinary items first and the trailing ones from index
 * trailingFrom_ on, and adding and taking items keep that boundary right. Measuring a height and
 * placing the items both go through arrange(), so the height reported for a width matches the
 * lines later laid out in it.
 */
#include "app/ui/kit/WrappingRowLayout.h"

#include <QWidget>
#include <QWidgetItem>

#include <algorithm>
#include <vector>

namespace pallinor {

WrappingRowLayout::WrappingRowLayout(QWidget* parent, int horizontalSpacing, int lineSpacing)
    : QLayout(parent)
    , horizontalSpacing_(horizontalSpacing)
    , lineSpacing_(lineSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

WrappingRowLayout::~WrappingRowLayout() {
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void WrappingRowLayout::addItem(QLayoutItem* item) {
    // Inserted at the boundary, so an ordinary item added after a trailing one still comes before
    // it.
    items_.insert(trailingFrom_, item);
    ++trailingFrom_;
    invalidate();
}

void WrappingRowLayout::addTrailingWidget(QWidget* widget) {
    // Gives the widget its parent, which appending to the list alone would not do.
    addChildWidget(widget);
    items_.append(new QWidgetItem(widget));
    invalidate();
}

QLayoutItem* WrappingRowLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) {
        return nullptr;
    }
    // Taking index 1 of three ordinary and two trailing items moves the boundary from 3 to 2;
    // taking a trailing item leaves it alone.
    if (index < trailingFrom_) {
        --trailingFrom_;
    }
    return items_.takeAt(index);
}

int WrappingRowLayout::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    return arrange(QRect(0, 0, width - margins.left() - margins.right(), 0), false) + margins.top() + margins.bottom();
}

QSize WrappingRowLayout::sizeHint() const {
    int width = 0;
    int height = 0;
    // The preferred size is that of all the non-empty items on a single line.
    for (const QLayoutItem* item : items_) {
        if (!item->isEmpty()) {
            width += (width > 0 ? horizontalSpacing_ : 0) + item->sizeHint().width();
            height = std::max(height, item->sizeHint().height());
        }
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

// As narrow as its widest item, one item a line.
QSize WrappingRowLayout::minimumSize() const {
    QSize widest;
    for (const QLayoutItem* item : items_) {
        if (!item->isEmpty()) {
            widest = widest.expandedTo(item->sizeHint());
        }
    }
    const QMargins margins = contentsMargins();
    return widest + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void WrappingRowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect.marginsRemoved(contentsMargins()), true);
}

// Returns the height used, without margins; items are moved only when apply is true. Only the
// position and width of rect count, so heightForWidth can pass a height of 0.
int WrappingRowLayout::arrange(const QRect& rect, bool apply) const {
    struct Placed {
        QLayoutItem* item;
        QSize size;
        bool trailing;
    };
    std::vector<std::vector<Placed>> lines(1);
    int lineWidth = 0;
    for (int index = 0; index < items_.size(); ++index) {
        QLayoutItem* item = items_.at(index);
        if (item->isEmpty()) {
            continue;
        }
        // An item wider than the whole row gets the row: it is never laid past the edge.
        const QSize size(std::min(item->sizeHint().width(), std::max(rect.width(), 0)), item->sizeHint().height());
        const int needed = (lines.back().empty() ? 0 : lineWidth + horizontalSpacing_) + size.width();
        // With width 100 and spacing 8, items of 40, 40 and 30 need 40, 88 and then 126, so the
        // third starts a new line. The first item of a line is taken without this test.
        if (!lines.back().empty() && needed > rect.width()) {
            lines.emplace_back();
            lineWidth = size.width();
        } else {
            lineWidth = needed;
        }
        lines.back().push_back({item, size, index >= trailingFrom_});
    }
    int top = rect.top();
    for (const std::vector<Placed>& line : lines) {
        if (line.empty()) {
            continue;
        }
        int height = 0;
        int trailingWidth = 0;
        for (const Placed& placed : line) {
            height = std::max(height, placed.size.height());
            if (placed.trailing) {
                trailingWidth += (trailingWidth > 0 ? horizontalSpacing_ : 0) + placed.size.width();
            }
        }
        if (apply) {
            int x = rect.left();
            bool atTrailing = false;
            for (const Placed& placed : line) {
                if (placed.trailing && !atTrailing) {
                    atTrailing = true;
                    // QRect::right() is the last column inside, hence the + 1: in a row from 0 of
                    // width 100, trailing items 30 wide in all start at 70.
                    x = std::max(x, rect.right() + 1 - trailingWidth);
                }
                placed.item->setGeometry(QRect(QPoint(x, top + (height - placed.size.height()) / 2), placed.size));
                x += placed.size.width() + horizontalSpacing_;
            }
        }
        top += height + lineSpacing_;
    }
    // Takes off the spacing added after the last line: two lines of 20 with spacing 4 give 44.
    // With no line filled, the result would be negative, so it is held at 0.
    return std::max(0, top - lineSpacing_ - rect.top());
}

} // namespace pallinor
