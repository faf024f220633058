// ControlOutlineStyle: the application's style over the desktop's own, which outlines check boxes, radio buttons
// and text fields in a dark palette in a grey that keeps 3:1 (AA for controls) against the field and the window
// or card around it; the desktop's style derives its outline from the window colour, which all but vanishes there.
// In a light palette it draws as the style it stands on. Main thread only; the application owns it.
//   QApplication::setStyle(new ControlOutlineStyle);
#pragma once

#include <QProxyStyle>

namespace pallinor {

class ControlOutlineStyle final : public QProxyStyle {
    Q_OBJECT

public:
    // Over the desktop's default style, or over `base`, which it then owns.
    explicit ControlOutlineStyle(QStyle* base = nullptr);

    // The outline of a control in a dark palette.
    static QColor darkOutlineColor();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

} // namespace pallinor
