#include "app/ui/kit/ElidingLabel.h"

#include <QEvent>
#include <QFontMetrics>

#include <utility>

namespace pallinor {

ElidingLabel::ElidingLabel(QString text, Qt::TextElideMode mode, QWidget* parent)
    : QLabel(parent)
    , mode_(mode) {
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setFullText(std::move(text));
}

void ElidingLabel::setFullText(QString text) {
    fullText_ = std::move(text);
    elide();
    updateGeometry();
}

QSize ElidingLabel::minimumSizeHint() const {
    return {0, QLabel::minimumSizeHint().height()};
}

QSize ElidingLabel::sizeHint() const {
    const QMargins margins = contentsMargins();
    return {fontMetrics().horizontalAdvance(fullText_) + margins.left() + margins.right(), QLabel::sizeHint().height()};
}

void ElidingLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void ElidingLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        elide();
    }
}

void ElidingLabel::elide() {
    setText(fontMetrics().elidedText(fullText_, mode_, contentsRect().width()));
}

} // namespace pallinor
