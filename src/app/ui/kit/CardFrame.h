// CardFrame: a card of a screen: its items in a leading-aligned column, 8 points apart, 12 points of inset, on
// the control background clipped to corners of 8. The items become children of the card. Main thread only.
//   auto* card = new CardFrame(page);
//   card->addItem(statusRow);
#pragma once

#include <QFrame>

class QVBoxLayout;

namespace pallinor {

class CardFrame : public QFrame {
    Q_OBJECT

public:
    static constexpr int spacing = 8;
    static constexpr int padding = 12;
    static constexpr qreal cornerRadius = 8;

    explicit CardFrame(QWidget* parent = nullptr);

    // Without an alignment the item takes the card's width (a row with flexible space reaches the trailing edge).
    // Items keep their height at the top of the card unless given a stretch, which takes what the card has left.
    void addItem(QWidget* item, int stretch = 0, Qt::Alignment alignment = {});
    QVBoxLayout* column() const { return column_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* column_;
};

} // namespace pallinor
