/*
 * Paints a build log row in two passes: the style draws the item's panel with its text emptied,
 * then a one-line text layout draws the line itself with the matches as coloured ranges. Text and
 * match ranges are fetched from the line model by row number, so the view must show that same
 * model with no reordering or filtering proxy between them.
 */
#include "app/ui/images/BuildLogLineDelegate.h"

#include "app/ui/images/BuildLogLineModel.h"
#include "app/ui/kit/AccessibilityIdentifier.h"

#include <QApplication>
#include <QPainter>
#include <QTextLayout>

namespace pallinor {

namespace {

constexpr int horizontalInset = 4;

// The UTF-16 offset in `line` of the UTF-8 byte offset `byte`, which starts a character.
int utf16Offset(std::string_view line, std::size_t byte) {
    // Decoding the prefix and taking its length counts in the units Qt's text classes use: after
    // "né " byte 4 is offset 3.
    return static_cast<int>(toQString(line.substr(0, byte)).size());
}

} // namespace

// The light colours serve until setMatchColors() is called.
BuildLogLineDelegate::BuildLogLineDelegate(const BuildLogLineModel& lines, QObject* parent)
    : QStyledItemDelegate(parent)
    , lines_(lines)
    , colors_(searchMatchColors(false, ColorScheme::light)) {}

void BuildLogLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    QStyleOptionViewItem panel = option;
    initStyleOption(&panel, index);
    // With its text left in, the style would draw the line a second time beneath the layout's.
    panel.text.clear();
    const QStyle* style = panel.widget ? panel.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &panel, painter, panel.widget);

    const int row = index.row();
    const std::string_view utf8 = lines_.lineBytes(row);
    const QString text = toQString(utf8);
    QList<QTextLayout::FormatRange> marks;
    for (const auto& [begin, end] : lines_.matchRanges(row)) {
        QTextLayout::FormatRange mark;
        mark.start = utf16Offset(utf8, begin);
        // Both ends are converted, since a match's byte length is not its UTF-16 length once it
        // holds a non-ASCII character.
        mark.length = utf16Offset(utf8, end) - mark.start;
        mark.format.setBackground(colors_.background);
        mark.format.setForeground(colors_.foreground);
        marks.append(mark);
    }
    QTextLayout layout(text, option.font);
    layout.setFormats(marks);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid()) {
        return;
    }
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    painter->save();
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setClipRect(option.rect);
    // Centres the line in the row: 16 high in a row of 20, it starts 2 below the top.
    const double top = option.rect.top() + (option.rect.height() - line.height()) / 2.0;
    layout.draw(painter, QPointF(option.rect.left() + horizontalInset, top));
    painter->restore();
}

QSize BuildLogLineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // One line high; the width is the list's, so no line is measured.
    return {option.rect.width(), option.fontMetrics.height() + 4};
}

} // namespace pallinor
