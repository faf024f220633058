#include "app/ui/kit/ElidingLabel.h"

#include <QEvent>
#include <QFontMetrics>

#include <algorithm>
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

void ElidingLabel::setLineLimit(int lines) {
    lineLimit_ = std::max(1, lines);
    elide();
    updateGeometry();
}

namespace {

// The text cut greedily into lines no wider than `width`, at any character.
QStringList brokenIntoLines(const QString& text, const QFontMetrics& metrics, int width) {
    QStringList lines;
    QString line;
    for (const QChar character : text) {
        if (!line.isEmpty() && metrics.horizontalAdvance(line + character) > width) {
            lines << line;
            line.clear();
        }
        line += character;
    }
    if (!line.isEmpty()) {
        lines << line;
    }
    return lines;
}

} // namespace

void ElidingLabel::elide() {
    const int width = contentsRect().width();
    // elidedText measures with fractional advances, so a text given exactly its size hint's width would lose its
    // middle to rounding.
    if (fontMetrics().horizontalAdvance(fullText_) <= width) {
        setText(fullText_);
        return;
    }
    if (lineLimit_ == 1 || width <= 0) {
        setText(fontMetrics().elidedText(fullText_, mode_, width));
        return;
    }
    // Lines broken at characters waste a little of each line, so the budget shrinks until the text fits.
    for (int budget = width * lineLimit_; budget > 0; budget -= fontMetrics().averageCharWidth()) {
        const QStringList lines =
            brokenIntoLines(fontMetrics().elidedText(fullText_, mode_, budget), fontMetrics(), width);
        if (lines.size() <= lineLimit_) {
            setText(lines.join(QLatin1Char('\n')));
            return;
        }
    }
    setText(QString());
}

} // namespace pallinor
