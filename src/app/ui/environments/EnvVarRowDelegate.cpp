/*
 * Draws a row of the edited list: the key, the value under it when there is one, and for key-only
 * rows a symbol and a tint. The content comes from the model's roles and the colours from the
 * view's theme at each paint. paint and sizeHint share the fonts, the line spacing and the
 * padding, so a change to one of these must suit both.
 */
#include "app/ui/environments/EnvVarRowDelegate.h"

#include "app/ui/environments/EnvVarListModel.h"
#include "app/ui/kit/SelectionPainter.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/TextStyles.h"
#include "app/ui/kit/ThemeColors.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

namespace pallinor {

namespace {

constexpr int lineSpacing = 4;

QFont keyFont() {
    return textStyleFont(TextStyle::body, {.weight = QFont::DemiBold, .monospaced = true});
}

QFont valueFont() {
    return textStyleFont(TextStyle::caption, {.monospaced = true});
}

} // namespace

// The view owns the delegate as its parent and also serves as the source of theme colours.
EnvVarRowDelegate::EnvVarRowDelegate(QWidget* view)
    : QStyledItemDelegate(view)
    , view_(view) {}

// The tint is partly transparent because paint lays it over the selection, which has to show
// through; increased contrast raises its alpha from 0.2 to 0.32.
QColor EnvVarRowDelegate::itemBackgroundColor(const AccessibleTheme& theme, bool keyOnly) {
    if (!keyOnly) {
        return Qt::transparent;
    }
    QColor green = toQColor(theme.statusColor(AccessibleStatus::success));
    green.setAlphaF(theme.increaseContrast ? 0.32F : 0.2F);
    return green;
}

void EnvVarRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const AccessibleTheme theme = accessibleTheme(view_);
    const bool keyOnly = index.data(EnvVarListModel::keyOnlyRole).toBool();
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    // The font and pen set below must not leak into whatever the view draws next with this
    // painter.
    painter->save();
    SelectionPainter::paint(*painter, option.rect,
                            SelectionPainter::decoration(theme, selected, option.palette.highlight().color(),
                                                         option.palette.base().color()));
    painter->fillRect(option.rect, itemBackgroundColor(theme, keyOnly));

    QRect content = option.rect.adjusted(padding, padding, -padding, -padding);
    if (keyOnly) {
        const QPixmap symbol =
            tintedSymbolPixmap("key.fill", symbolSize, statusColor(view_, AccessibleStatus::success));
        const QRect symbolRect(content.left(), content.center().y() - symbolSize / 2, symbolSize, symbolSize);
        painter->drawPixmap(symbolRect, symbol);
        // QRect::right() is the last pixel inside, hence the + 1: a symbol 16 wide at 10 would end
        // at 25, and the text starts padding after 26.
        content.setLeft(symbolRect.right() + 1 + padding);
    }

    const QFontMetrics keyMetrics(keyFont());
    const QVariant valueLine = index.data(EnvVarListModel::valueLineRole);
    // The text is centred as one block. With font heights of 17 and 14 it is 17 + 4 + 14 = 35
    // high, or 17 for a key-only row, whose key then sits in the middle.
    const int textHeight =
        keyMetrics.height() + (valueLine.isValid() ? lineSpacing + QFontMetrics(valueFont()).height() : 0);
    QRect line(content.left(), content.center().y() - textHeight / 2, content.width(), keyMetrics.height());
    painter->setFont(keyFont());
    painter->setPen(option.palette.text().color());
    painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                      keyMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, line.width()));
    if (valueLine.isValid()) {
        const QFontMetrics valueMetrics(valueFont());
        // Starts lineSpacing below the key line; bottom() is also the last pixel inside, so a 17
        // high line at 0 puts this one at 16 + 1 + 4 = 21.
        line = QRect(line.left(), line.bottom() + 1 + lineSpacing, line.width(), valueMetrics.height());
        painter->setFont(valueFont());
        painter->setPen(secondaryTextColor(view_));
        painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                          valueMetrics.elidedText(valueLine.toString(), Qt::ElideRight, line.width()));
    }
    painter->restore();
}

QSize EnvVarRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // Every row is as tall as one with a value line, so rows keep their place when one turns key-only.
    const int height = QFontMetrics(keyFont()).height() + lineSpacing + QFontMetrics(valueFont()).height();
    // Adds back the padding that paint takes off at top and bottom; the width is the base class's.
    return {QStyledItemDelegate::sizeHint(option, index).width(), height + 2 * padding};
}

} // namespace pallinor
