/*
 * Draws a symbol over an ordinary table cell and turns left clicks on it into a signal. Painting
 * and mouse handling read the same two model roles and share one rectangle, so what is drawn and
 * what can be clicked coincide. Nothing is remembered between events: the index is asked each time
 * whether its row has an action and may be pressed.
 */
#include "app/ui/containers/ContainerActionDelegate.h"

#include "app/ui/containers/ContainerTableModel.h"
#include "app/ui/kit/SymbolRegistry.h"

#include <QMouseEvent>
#include <QPainter>

namespace pallinor {
namespace {

constexpr qreal disabledSelectedOpacity = 0.5;

QRect symbolRect(const QRect& cell) {
    QRect rect(0, 0, ContainerActionDelegate::symbolSize, ContainerActionDelegate::symbolSize);
    rect.moveCenter(cell.center());
    return rect;
}

} // namespace

ContainerActionDelegate::ContainerActionDelegate(QObject* parent)
    : QStyledItemDelegate(parent) {}

void ContainerActionDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    // The cell's background and selection as every other cell, then the symbol over it.
    QStyledItemDelegate::paint(painter, option, index);
    const QString symbol = index.data(ContainerTableModel::actionSymbolRole).toString();
    const bool enabled = index.data(ContainerTableModel::actionEnabledRole).toBool();
    // An empty symbol marks a row without an action; editorEvent tests the same emptiness and
    // leaves its clicks to the base class.
    const std::string name = symbol.isEmpty() ? "minus" : symbol.toStdString();
    if (!(option.state & QStyle::State_Selected)) {
        symbolIcon(name).paint(painter, symbolRect(option.rect), Qt::AlignCenter,
                               enabled ? QIcon::Normal : QIcon::Disabled);
        return;
    }
    // On the selection's fill the symbols' own grey all but vanishes: the symbol takes the selected text's colour.
    painter->save();
    // The symbol is tinted by hand here, so QIcon's disabled look is not available and opacity
    // stands in for it. The surrounding save and restore keep that opacity from carrying over to
    // cells painted later.
    if (!enabled) {
        painter->setOpacity(disabledSelectedOpacity);
    }
    painter->drawPixmap(symbolRect(option.rect),
                        tintedSymbolPixmap(name, symbolSize, option.palette.color(QPalette::HighlightedText)));
    painter->restore();
}

bool ContainerActionDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) {
    // Qt delivers the second press of a quick pair as a double click, so both types count as a
    // press.
    const bool isPress = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    const bool isRelease = event->type() == QEvent::MouseButtonRelease;
    if (!isPress && !isRelease) {
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton || index.data(ContainerTableModel::actionSymbolRole).toString().isEmpty() ||
        !symbolRect(option.rect).contains(mouse->position().toPoint())) {
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }
    // The press is the button's: taking it keeps the view from selecting the row.
    if (isRelease && index.data(ContainerTableModel::actionEnabledRole).toBool()) {
        emit pressed(index);
    }
    // Returned for a disabled symbol too: its click is consumed without a signal.
    return true;
}

} // namespace pallinor
