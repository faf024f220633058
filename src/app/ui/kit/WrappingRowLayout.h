// WrappingRowLayout: a row of controls that breaks onto further lines when its width cannot hold them all, so no
// control is ever narrower than it asks to be and the row never widens its column past the window. Items added as
// trailing keep to the trailing edge of the line they end up on, as controls after a flexible space do in a plain
// row. Every item keeps its size hint; lines are centred vertically. Main thread only.
//   auto* row = new WrappingRowLayout(toolbar, 12, 8);
//   row->addWidget(buildButton);
//   row->addTrailingWidget(deleteButton);
#pragma once

#include <QLayout>
#include <QList>

namespace pallinor {

class WrappingRowLayout : public QLayout {
    Q_OBJECT

public:
    WrappingRowLayout(QWidget* parent, int horizontalSpacing, int lineSpacing);
    ~WrappingRowLayout() override;

    void addItem(QLayoutItem* item) override;
    // After every leading item; a leading item added later still goes before the trailing ones.
    void addTrailingWidget(QWidget* widget);
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Lays the shown items out in `rect`, moving them only when `apply`; returns the height used.
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> items_;
    int trailingFrom_ = 0; // the index of the first trailing item
    int horizontalSpacing_;
    int lineSpacing_;
};

} // namespace pallinor
