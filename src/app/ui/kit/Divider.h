// Divider: the hairline between parts of a screen (under a toolbar, between table rows, above a sheet's button bar,
// beside a list), one pixel thick in the separator colour. borderBottom puts a view above such a line, borderRight
// beside one, with no space between them, in a new widget that takes the view's place. Main thread only.
//   layout->addWidget(borderBottom(toolbar));
//   layout->addWidget(new Divider(this));
//   split->addWidget(borderRight(profileList));
#pragma once

#include <QWidget>

namespace pallinor {

class Divider : public QWidget {
    Q_OBJECT

public:
    explicit Divider(QWidget* parent = nullptr);
    Divider(Qt::Orientation orientation, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The view (reparented into the new widget, which takes the view's old parent) over a Divider.
QWidget* borderBottom(QWidget* view);
// The view (reparented the same way) to the left of a vertical Divider.
QWidget* borderRight(QWidget* view);

} // namespace pallinor
