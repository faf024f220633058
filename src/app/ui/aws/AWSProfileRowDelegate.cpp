#include "app/ui/aws/AWSProfileRowDelegate.h"

#include "app/ui/kit/TextStyles.h"
#include "app/ui/kit/ThemeColors.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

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
    const QFontMetrics nameMetrics(nameFont());
    painter->save();
    painter->setFont(nameFont());
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    const QRect nameLine(area.left(), area.top(), area.width(), nameMetrics.height());
    painter->drawText(nameLine, Qt::AlignLeading | Qt::AlignVCenter,
                      nameMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, area.width()));
    const QFontMetrics captionMetrics(captionFont());
    painter->setFont(captionFont());
    painter->setPen(selected ? option.palette.color(QPalette::HighlightedText) : secondaryTextColor(view));
    const QRect captionLine(area.left(), nameLine.bottom() + 1 + lineSpacing, area.width(), captionMetrics.height());
    painter->drawText(captionLine, Qt::AlignLeading | Qt::AlignVCenter,
                      captionMetrics.elidedText(index.data(captionRole).toString(), Qt::ElideRight, area.width()));
    painter->restore();
}

QSize AWSProfileRowDelegate::sizeHint(const QStyleOptionViewItem& /*option*/, const QModelIndex& /*index*/) const {
    // No width of its own: the row spans the list, so the size never changes with the texts.
    const QFontMetrics nameMetrics(nameFont());
    const QFontMetrics captionMetrics(captionFont());
    return {2 * padding, nameMetrics.height() + lineSpacing + captionMetrics.height() + 2 * padding};
}

} // namespace pallinor
