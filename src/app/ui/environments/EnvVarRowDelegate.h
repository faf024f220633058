// EnvVarRowDelegate: draws one row of the edited environment: for a key-only row the green "key.fill" symbol and
// a faint green background, the key in the semibold monospaced body font and, for any other row, its value under
// it on one line in the monospaced caption font, secondary colour. The list's selection is painted over the
// background as the accessible theme decorates it. Main thread only; the view owns the delegate.
//   list->setItemDelegate(new EnvVarRowDelegate(list));
#pragma once

#include "app/model/AccessibleTheme.h"

#include <QColor>
#include <QStyledItemDelegate>

namespace pallinor {

class EnvVarRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int symbolSize = 14;
    static constexpr int padding = 6;

    explicit EnvVarRowDelegate(QWidget* view);

    // The background of a row: a key-only row's status green, stronger under increased contrast; clear otherwise.
    static QColor itemBackgroundColor(const AccessibleTheme& theme, bool keyOnly);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QWidget* view_;
};

} // namespace pallinor
