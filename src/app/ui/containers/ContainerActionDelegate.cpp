#include "app/ui/containers/ContainerActionDelegate.h"

#include "app/ui/containers/ContainerTableModel.h"
#include "app/ui/kit/SymbolRegistry.h"

#include <QMouseEvent>
#include <QPainter>

namespace pallinor {
namespace {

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
    const QIcon icon = symbolIcon(symbol.isEmpty() ? "minus" : symbol.toStdString());
    icon.paint(painter, symbolRect(option.rect), Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);
}

bool ContainerActionDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) {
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
    return true;
}

} // namespace pallinor
