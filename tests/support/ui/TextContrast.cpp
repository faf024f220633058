/*
 * Finds texts in a window whose contrast is too low, by measuring rendered pixels rather than
 * trusting palettes. textAreas walks the widgets and notes each text with its font and its
 * rectangle in window coordinates; unreadableTexts grabs the window once, scales each rectangle to
 * image pixels and has measuredContrast estimate background and text colour there. The ratio is
 * then held against the limit for the font's size. Texts that are cut off get an empty rectangle
 * and drop out at the size check.
 */
#include "support/ui/TextContrast.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <unordered_map>

namespace pallinor::test {

namespace {

// The sRGB transfer curve undone for a channel from 0 to 1: a straight line near black, a power
// curve above it.
double linearChannel(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// Areas smaller than this hold no readable text (a collapsed label, a clipped edge).
constexpr int smallestSampledSide = 4;
// Item views are sampled over their first rows only: enough to see every style of cell.
constexpr int sampledRows = 30;

// One text to measure. where is used for the message alone; an empty area means that the text is
// not wholly in sight.
struct TextArea {
    QString where;
    QString text;
    QRect area; // in the window's coordinates
    QFont font;
};

QString describeWidget(const QWidget* widget) {
    return QString::fromLatin1(widget->metaObject()->className()) + QStringLiteral(" \"") + widget->objectName() +
           QStringLiteral("\"");
}

// The part of `rect` (in the widget's coordinates) that the window shows, in the window's coordinates.
QRect shownInWindow(const QWidget* widget, const QRect& rect, const QWidget& window) {
    const QRect shown = rect & widget->visibleRegion().boundingRect();
    if (shown.isEmpty()) {
        return {};
    }
    // The rectangle is moved, not scaled: it stays in logical units until unreadableTexts applies
    // the pixel ratio.
    return QRect(widget->mapTo(&window, shown.topLeft()), shown.size());
}

// A cell or a header section centres its text in its whole rectangle: one cut by the view's edge is not sampled.
QRect shownWholeInWindow(const QWidget* viewport, const QRect& rect, const QWidget& window) {
    const QRect shown = shownInWindow(viewport, rect, window);
    return shown.size() == rect.size() ? shown : QRect();
}

// Where a check box or radio button draws its text, leaving its indicator out.
QRect buttonTextRect(const QAbstractButton* button) {
    QStyle::SubElement element;
    if (qobject_cast<const QCheckBox*>(button)) {
        element = QStyle::SE_CheckBoxContents;
    } else if (qobject_cast<const QRadioButton*>(button)) {
        element = QStyle::SE_RadioButtonContents;
    } else {
        // Other buttons are sampled over their whole face; measuredContrast trims the outline.
        return button->rect();
    }
    // The style computes the rectangle from this option, so it needs the button's state as well as
    // its text and icon.
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    return button->style()->subElementRect(element, &option, button);
}

void addWidgetText(const QWidget* widget, const QWidget& window, std::vector<TextArea>& areas) {
    QString text;
    QRect rect = widget->rect();
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        // A label that shows a picture has no text to measure.
        if (!label->pixmap().isNull()) {
            return;
        }
        text = label->text();
        rect = label->contentsRect();
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        text = button->text();
        rect = buttonTextRect(button);
    } else if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
        text = edit->text();
        rect = edit->contentsRect();
    } else if (const auto* picker = qobject_cast<const QComboBox*>(widget)) {
        text = picker->currentText();
    }
    // Also ends here for widget types that none of the branches above handle, as their text stays
    // empty.
    if (text.trimmed().isEmpty()) {
        return;
    }
    // A text the view has scrolled partly out of sight is measured once it is scrolled in.
    areas.push_back({describeWidget(widget), text, shownWholeInWindow(widget, rect, window), widget->font()});
}

void addHeaderTexts(const QHeaderView* header, const QWidget& window, std::vector<TextArea>& areas) {
    const QAbstractItemModel* model = header->model();
    if (!model) {
        return;
    }
    const int count = header->orientation() == Qt::Horizontal ? model->columnCount() : model->rowCount();
    // The limit applies to columns as well as rows: a header with 50 sections has its first 30
    // sampled.
    for (int section = 0; section < std::min(count, sampledRows); ++section) {
        if (header->isSectionHidden(section)) {
            continue;
        }
        const QString text = model->headerData(section, header->orientation()).toString();
        // A viewport position already takes scrolling into account, so a section scrolled away
        // lies outside the viewport and ends up with an empty area.
        const int start = header->sectionViewportPosition(section);
        const QRect rect = header->orientation() == Qt::Horizontal
                               ? QRect(start, 0, header->sectionSize(section), header->viewport()->height())
                               : QRect(0, start, header->viewport()->width(), header->sectionSize(section));
        if (!text.trimmed().isEmpty()) {
            areas.push_back({describeWidget(header) + QStringLiteral(" section ") + QString::number(section), text,
                             shownWholeInWindow(header->viewport(), rect, window), header->font()});
        }
    }
}

void addCellTexts(const QAbstractItemView* view, const QWidget& window, std::vector<TextArea>& areas) {
    const QAbstractItemModel* model = view->model();
    if (!model) {
        return;
    }
    // Rows directly under the view's root are visited; the children of a tree's rows are not.
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < std::min(model->rowCount(root), sampledRows); ++row) {
        for (int column = 0; column < model->columnCount(root); ++column) {
            const QModelIndex index = model->index(row, column, root);
            const QString text = index.data(Qt::DisplayRole).toString();
            if (text.trimmed().isEmpty()) {
                continue;
            }
            // A font that the model gives for the cell takes precedence, since its size and weight
            // decide which limit applies.
            const QVariant font = index.data(Qt::FontRole);
            areas.push_back({describeWidget(view) + QStringLiteral(" cell %1,%2").arg(row).arg(column), text,
                             shownWholeInWindow(view->viewport(), view->visualRect(index), window),
                             font.isValid() ? font.value<QFont>() : view->font()});
        }
    }
}

std::vector<TextArea> textAreas(QWidget& window) {
    std::vector<TextArea> areas;
    // isVisibleTo asks whether a widget would be visible if the window were, so the window need
    // not be on screen. Disabled controls are skipped, as WCAG exempts inactive ones from its
    // contrast minimum.
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        // Sheets and pop-ups are windows of their own, measured on their own.
        if (widget->window() != &window || !widget->isVisibleTo(&window) || !widget->isEnabled()) {
            continue;
        }
        // QHeaderView is itself a QAbstractItemView, so it has to be tested first or its sections
        // would be read as cells.
        if (const auto* header = qobject_cast<const QHeaderView*>(widget)) {
            addHeaderTexts(header, window, areas);
        } else if (const auto* view = qobject_cast<const QAbstractItemView*>(widget)) {
            addCellTexts(view, window, areas);
        } else {
            addWidgetText(widget, window, areas);
        }
    }
    return areas;
}

} // namespace

// Colours in another model, such as HSV, are converted first so that the three channels mean the
// same for all.
double relativeLuminance(const QColor& color) {
    const QColor rgb = color.toRgb();
    return 0.2126 * linearChannel(rgb.redF()) + 0.7152 * linearChannel(rgb.greenF()) +
           0.0722 * linearChannel(rgb.blueF());
}

// The order of the arguments does not matter. The result runs from 1 for equal colours to 21 for
// black on white (1.05 / 0.05).
double contrastRatio(const QColor& first, const QColor& second) {
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// Takes the area in image pixels. The background is the average of the fullest bucket; the text
// colour is the pixel that contrasts most with it, so the paler shades of smoothed glyph edges do
// not lower the result.
AreaContrast measuredContrast(const QImage& image, const QRect& area) {
    // The edge of a control (a button's outline) is left out, and colours are pooled in buckets: a button's face is
    // a gradient, whose rows differ by a shade or two but make one background.
    const int inset = area.width() > 12 && area.height() > 12 ? 2 : 0;
    // An area of 40 by 16 shrinks to 36 by 12, while one of 40 by 12 stays whole. Clipping to the
    // image keeps the pixel reads in range.
    const QRect inside = area.adjusted(inset, inset, -inset, -inset) & image.rect();
    struct Bucket {
        long red = 0;
        long green = 0;
        long blue = 0;
        long count = 0;
    };
    // Two tallies of the same pixels: buckets settle the background, exact colours are the
    // candidates for the text.
    std::unordered_map<QRgb, Bucket> buckets;
    std::unordered_map<QRgb, int> pixels;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb pixel = image.pixel(x, y) | 0xff000000u;
            ++pixels[pixel];
            // The mask drops the low four bits of each channel, so e3e7ea and e8e2e1 both fall
            // into e0e0e0. The sums keep the exact values, which makes the average a real shade
            // rather than the bucket's lower corner.
            Bucket& bucket = buckets[pixel & 0xfff0f0f0u];
            bucket.red += qRed(pixel);
            bucket.green += qGreen(pixel);
            bucket.blue += qBlue(pixel);
            ++bucket.count;
        }
    }
    // Happens when the area is empty or lies outside the image; it also keeps the division below
    // from a zero count.
    if (buckets.empty()) {
        return {};
    }
    const Bucket& largest = std::max_element(buckets.begin(), buckets.end(), [](const auto& a, const auto& b) {
                                return a.second.count < b.second.count;
                            })->second;
    const QColor background(static_cast<int>(largest.red / largest.count),
                            static_cast<int>(largest.green / largest.count),
                            static_cast<int>(largest.blue / largest.count));
    // Starts as background on background. An area of a single colour stays at a ratio of 1, which
    // is under both limits, so invisible text is reported.
    AreaContrast result{background, background, 1};
    for (const auto& [pixel, count] : pixels) {
        const double ratio = contrastRatio(background, QColor(pixel));
        if (ratio > result.ratio) {
            result.text = QColor(pixel);
            result.ratio = ratio;
        }
    }
    return result;
}

// The WCAG AA limits: large text needs 3, other text 4.5. Bold at 14 points counts as large,
// regular at 16 does not. QFontInfo gives the size of the font really used, also where the size
// was set in pixels.
double requiredContrast(const QFont& font) {
    const double points = QFontInfo(font).pointSizeF();
    const bool large = points >= 18 || (points >= 14 && font.weight() >= QFont::Bold);
    return large ? 3 : 4.5;
}

std::string TextContrastFinding::describe() const {
    std::ostringstream out;
    // Long texts are cut to 60 characters to keep the message short.
    out << where.toStdString() << " \"" << text.left(60).toStdString() << "\": " << measured.text.name().toStdString()
        << " on " << measured.background.name().toStdString() << " is " << measured.ratio << ":1, AA asks " << required
        << ":1";
    return out.str();
}

std::vector<TextContrastFinding> unreadableTexts(QWidget& window) {
    QImage image = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // On a display with a ratio of 2, an area at 10,5 of 20 by 8 is read from the image at 20,10
    // with 40 by 16 pixels.
    const qreal scale = image.devicePixelRatio();
    std::vector<TextContrastFinding> findings;
    for (const TextArea& text : textAreas(window)) {
        // Besides tiny areas this drops the empty rectangles of clipped texts, which therefore
        // never count as findings.
        if (text.area.width() < smallestSampledSide || text.area.height() < smallestSampledSide) {
            continue;
        }
        const QRect pixels(QPoint(qRound(text.area.left() * scale), qRound(text.area.top() * scale)),
                           text.area.size() * scale);
        const AreaContrast measured = measuredContrast(image, pixels);
        const double required = requiredContrast(text.font);
        if (measured.ratio < required) {
            findings.push_back({text.where, text.text, measured, required});
        }
    }
    return findings;
}

} // namespace pallinor::test
