// ContainerActionDelegate: the Action column of the container table, drawn as each row's start/stop button. A row
// that can be started or stopped shows its symbol ("play.fill", "pause.fill"), greyed and not pressable while the
// row is busy; any other row shows "minus" in the secondary style, not pressable. A press on the symbol emits
// pressed() with the cell's index (an id alone is ambiguous: both runtimes may list it) and neither selects the row
// nor opens anything. Main thread only; the view owns it.
//   auto* delegate = new ContainerActionDelegate(table);
//   table->setItemDelegateForColumn(0, delegate);
//   connect(delegate, &ContainerActionDelegate::pressed, this, [](const QModelIndex& cell) { ... });
#pragma once

#include <QStyledItemDelegate>

namespace pallinor {

class ContainerActionDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int symbolSize = 16;

    explicit ContainerActionDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

signals:
    void pressed(const QModelIndex& cell);
};

} // namespace pallinor
