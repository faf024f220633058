// TextContrast: how readable a window's texts are, measured as WCAG measures it on what the window really drew:
// the window is rendered to an image, and for each visible, enabled text (labels, buttons, line edits, pickers and
// the cells of item views that are shown whole) the pixel of its area farthest in luminance from the area's most
// common colour (its background) is taken as the text's colour. AA asks 4.5:1, or 3:1 for large text (18 pt, or 14 pt
// bold). Main thread only.
//   for (const TextContrastFinding& finding : unreadableTexts(window)) ADD_FAILURE() << finding.describe();
//   double ratio = contrastRatio(Qt::white, QColor(118, 118, 118));   // 4.54
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

#include <string>
#include <vector>

class QWidget;

namespace pallinor::test {

// WCAG's relative luminance of an opaque sRGB colour, and the ratio of two (1 to 21).
double relativeLuminance(const QColor& color);
double contrastRatio(const QColor& first, const QColor& second);

struct AreaContrast {
    QColor background;
    QColor text;
    double ratio = 21;
};

// The area's most common colour (its edge left out, near shades pooled) against its pixel of the greatest contrast
// to it.
AreaContrast measuredContrast(const QImage& image, const QRect& area);

// The ratio AA asks of text in this font.
double requiredContrast(const QFont& font);

struct TextContrastFinding {
    QString where; // the widget's class and object name, or the view and the cell
    QString text;
    AreaContrast measured;
    double required = 4.5;

    std::string describe() const;
};

// Every text of the window (its descendants that are shown) whose contrast falls short of AA.
std::vector<TextContrastFinding> unreadableTexts(QWidget& window);

} // namespace pallinor::test
