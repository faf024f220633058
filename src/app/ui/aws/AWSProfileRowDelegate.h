// AWSProfileRowDelegate: draws a row of the AWS profile list in two lines, 4 points apart: the name (the display
// text) in medium weight, then the caption kept in captionRole in the caption font and the secondary colour.
// Every row has the same size whatever it holds (the list gives it its width, and texts too long for it are
// elided), so a list of uniform rows repaints a changed row alone. Main thread only.
//   list->setItemDelegate(new AWSProfileRowDelegate(list));
//   item->setData(AWSProfileRowDelegate::captionRole, "static · eu-west-1");
#pragma once

#include <QStyledItemDelegate>

namespace pallinor {

class AWSProfileRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int captionRole = Qt::UserRole + 1;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace pallinor
