// WindowResizeGrip: the corner grip of a resizable sheet, laid over its bottom-right corner by the owner. Dragging
// it resizes the window it sits in with the top-left corner fixed: right widens, down heightens (Qt's y grows
// downward), never below the window's minimum size. It paints a rounded accent square with three diagonal
// strokes and shows the crosshair cursor. Main thread only.
//   auto* grip = new WindowResizeGrip(sheet);
//   grip->move(sheet->width() - WindowResizeGrip::side - 4, sheet->height() - WindowResizeGrip::side - 4);
#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>

namespace pallinor {

class WindowResizeGrip : public QWidget {
    Q_OBJECT

public:
    static constexpr int side = 32;

    explicit WindowResizeGrip(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QRect initialWindowFrame_;
    QPoint initialMouseLocation_;
};

} // namespace pallinor
