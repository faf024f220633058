// SelectionPainter: paints a list or table row as the accessible theme decorates it: the background (the accent
// colour faintly when selected, else the row's base), then the outline and the leading edge bar that the
// contrast options add. Delegates call it before drawing a row's content. Main thread only.
//   SelectionPainter::paint(*painter, option.rect, accessibleTheme(view), isSelected, option.palette.base().color());
#pragma once

#include "app/model/AccessibleTheme.h"

#include <QColor>
#include <QRectF>

class QPainter;

namespace pallinor {

class SelectionPainter {
public:
    // The accent is the palette's highlight colour.
    static SelectionDecoration decoration(const AccessibleTheme& theme, bool isSelected, const QColor& accent,
                                          const QColor& baseColor);
    static void paint(QPainter& painter, const QRectF& rect, const SelectionDecoration& decoration);
};

} // namespace pallinor
