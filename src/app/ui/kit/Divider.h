// Divider: the full-width hairline between parts of a screen (under a toolbar, between table rows, above a sheet's
// button bar), one pixel high in the separator colour. borderBottom puts a view above such a line with no space
// between them, in a new widget that takes the view's place. Main thread only.
//   layout->addWidget(borderBottom(toolbar));
//   layout->addWidget(new Divider(this));
#pragma once

#include <QWidget>

namespace pallinor {

class Divider : public QWidget {
    Q_OBJECT

public:
    explicit Divider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The view (reparented into the new widget, which takes the view's old parent) over a Divider.
QWidget* borderBottom(QWidget* view);

} // namespace pallinor
