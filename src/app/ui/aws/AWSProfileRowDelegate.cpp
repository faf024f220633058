#include "app/ui/aws/AWSProfileRowDelegate.h"

#include "app/ui/kit/TextStyles.h"
#include "app/ui/kit/ThemeColors.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

namespace pallinor {

namespace {

constexpr int lineSpacing = 4;
constexpr int padding = 6;

QFont nameFont() {
    return textStyleFont(TextStyle::body, {.weight = QFont::Medium});
}

QFont captionFont() {
    return textStyleFont(TextStyle::caption);
}

// One line at the left of `line`, centred in its height. The text is laid out once and drawn as laid out when it
// fits; only a text too long for the line is measured again to be elided.
void drawTextLine(QPainter* painter, const QFont& font, const QString& text, const QRect& line) {
    QTextLayout layout(text, font, painter->device());
    QTextOption options; // as drawText(rect, ...) lays a line out
    options.setWrapMode(QTextOption::ManualWrap);
    options.setTextDirection(painter->layoutDirection());
    layout.setTextOption(options);
    layout.setCacheEnabled(true); // keeps the shaped glyphs for draw(), which would otherwise shape them again
    layout.beginLayout();
    QTextLine laidOut = layout.createLine();
    if (laidOut.isValid()) {
        laidOut.setLineWidth(line.width());
    }
    layout.endLayout();
    if (laidOut.isValid() && laidOut.naturalTextWidth() <= line.width()) {
        layout.draw(painter, QPointF(line.left(), line.top() + (line.height() - laidOut.height()) / 2));
        return;
    }
    painter->setFont(font);
    painter->drawText(line, Qt::AlignLeading | Qt::AlignVCenter,
                      QFontMetrics(font).elidedText(text, Qt::ElideRight, line.width()));
}

} // namespace

void AWSProfileRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    const QWidget* view = option.widget;
    QStyle* style = view ? view->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, view);

    const bool selected = option.state & QStyle::State_Selected;
    const QRect area = option.rect.adjusted(padding, padding, -padding, -padding);
    const QFont name = nameFont();
    const QFont caption = captionFont();
    const QRect nameLine(area.left(), area.top(), area.width(), QFontMetrics(name).height());
    const QRect captionLine(area.left(), nameLine.bottom() + 1 + lineSpacing, area.width(),
                            QFontMetrics(caption).height());
    painter->save();
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    drawTextLine(painter, name, index.data(Qt::DisplayRole).toString(), nameLine);
    painter->setPen(selected ? option.palette.color(QPalette::HighlightedText) : secondaryTextColor(view));
    drawTextLine(painter, caption, index.data(captionRole).toString(), captionLine);
    painter->restore();
}

QSize AWSProfileRowDelegate::sizeHint(const QStyleOptionViewItem& /*option*/, const QModelIndex& /*index*/) const {
    // No width of its own: the row spans the list, so the size never changes with the texts.
    const QFontMetrics nameMetrics(nameFont());
    const QFontMetrics captionMetrics(captionFont());
    return {2 * padding, nameMetrics.height() + lineSpacing + captionMetrics.height() + 2 * padding};
}

} // namespace pallinor
