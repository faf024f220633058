// BlockColumnLayout: a vertical column of widgets that fill its width, each as tall as its height for that width;
// an item aligned to the horizontal centre keeps its own width. Unlike QVBoxLayout it asks its items only for
// their cached heights for a width (QWidgetItemV2), never for their uncached minimum heights, so when one block of
// a long document changes, the column re-measures that block alone. Main thread only.
//   auto* column = new BlockColumnLayout(content);
//   column->addWidget(paragraph);
#pragma once

#include <QLayout>
#include <QList>

namespace pallinor {

class BlockColumnLayout : public QLayout {
    Q_OBJECT

public:
    explicit BlockColumnLayout(QWidget* parent);
    ~BlockColumnLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Calls place(item, x, width, height) for every shown item, top to bottom, and returns the height used.
    template<class Place>
    int arrange(int width, Place place) const;

    QList<QLayoutItem*> items_;
};

} // namespace pallinor
