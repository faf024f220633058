#include "app/ui/kit/Divider.h"

#include "app/ui/kit/ThemeColors.h"

#include <QPainter>
#include <QVBoxLayout>

namespace pallinor {

Divider::Divider(QWidget* parent)
    : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Divider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), separatorColor(this));
}

QWidget* borderBottom(QWidget* view) {
    auto* bordered = new QWidget(view->parentWidget());
    auto* layout = new QVBoxLayout(bordered);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view);
    layout->addWidget(new Divider(bordered));
    return bordered;
}

} // namespace pallinor
