// RoundedPanel: the filled, rounded boxes of the Get Started page: a card (a column with a headline title, 12
// points between items, 18 of inset, corners of 14) and a metric chip (2 points between items, 12 by 8 of inset,
// corners of 10), both on the control background. setProminent gives a button the accent fill of a prominent
// bordered button. Main thread only.
//   auto* card = RoundedPanel::card("Checklist", page);
//   card->addItem(row);
#pragma once

#include <QFrame>

class QPushButton;
class QVBoxLayout;

namespace pallinor {

class RoundedPanel : public QFrame {
    Q_OBJECT

public:
    enum class Kind { card, chip };

    RoundedPanel(Kind kind, QWidget* parent);
    // A card whose first item is `title` in the headline style.
    static RoundedPanel* card(const QString& title, QWidget* parent);

    void addItem(QWidget* item);
    QVBoxLayout* column() const { return column_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal cornerRadius_;
    QVBoxLayout* column_;
};

// The accent fill of the prominent style, taken from the palette the button has when it is painted, or the plain
// bordered one; kept in the property "prominent".
void setProminent(QPushButton* button, bool prominent);

} // namespace pallinor
