/*
 * Splits a row's decoration into two steps: the theme decides on colours and widths, and paint()
 * only carries them out, in layers from the background up.
 */
#include "app/ui/kit/SelectionPainter.h"

#include "app/ui/kit/ThemeColors.h"

#include <QPainter>
#include <QPen>

namespace pallinor {

SelectionDecoration SelectionPainter::decoration(const AccessibleTheme& theme, bool isSelected, const QColor& accent,
                                                 const QColor& baseColor) {
    return theme.selectionDecoration(isSelected, toSRGBColor(accent), toSRGBColor(baseColor));
}

void SelectionPainter::paint(QPainter& painter, const QRectF& rect, const SelectionDecoration& decoration) {
    // The painter belongs to the caller, so the pen and brush set here must not leak into the
    // content drawn next.
    painter.save();
    painter.fillRect(rect, toQColor(decoration.background));
    if (decoration.outlineWidth > 0 && decoration.outlineColor.alpha > 0) {
        QPen pen(toQColor(decoration.outlineColor));
        pen.setWidthF(decoration.outlineWidth);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // Inset by half the pen so the whole stroke stays inside the row.
        const double inset = decoration.outlineWidth / 2;
        painter.drawRect(rect.adjusted(inset, inset, -inset, -inset));
    }
    if (decoration.showsEdgeBar) {
        QRectF bar = rect;
        // The bar keeps the rect's left edge and full height, and covers the outline there because
        // it is painted last.
        bar.setWidth(SelectionDecoration::edgeBarWidth);
        painter.fillRect(bar, toQColor(decoration.outlineColor));
    }
    painter.restore();
}

} // namespace pallinor
