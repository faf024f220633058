// AccentButton: push buttons drawn on the accent (the palette's selection colour) in the selected text's colour,
// read from the palette the button has when it is painted, so they follow a switch of the appearance. The style's
// own button lightens and greys a fill into too little contrast for white text, least of all on a dark palette.
// paintOnAccent draws a whole button so (its symbol in the text's colour, faded while disabled); a SegmentButton
// is a segment of a segmented control, on the accent while it is checked. Main thread only.
//   paintOnAccent(button, 5);   // from the button's paint event, or a filter of it
//   auto* segment = new SegmentButton(QStringLiteral("stdio"), picker);
#pragma once

#include <QPushButton>

namespace pallinor {

void paintOnAccent(QPushButton* button, qreal cornerRadius);

class SegmentButton final : public QPushButton {
    Q_OBJECT

public:
    SegmentButton(const QString& title, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace pallinor
