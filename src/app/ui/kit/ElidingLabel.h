// ElidingLabel: a label of one line (or of at most lineLimit lines, broken at any character) that shortens its
// text to the room it is given (at the end, the middle or the start, with an ellipsis) instead of widening its
// layout; fullText() keeps the whole text. Main thread only.
//   auto* path = new ElidingLabel("/home/user/some/long/folder", Qt::ElideMiddle, parent);
//   path->setLineLimit(2);
#pragma once

#include <QLabel>

namespace pallinor {

class ElidingLabel : public QLabel {
    Q_OBJECT

public:
    ElidingLabel(QString text, Qt::TextElideMode mode, QWidget* parent = nullptr);

    const QString& fullText() const { return fullText_; }
    void setFullText(QString text);
    int lineLimit() const { return lineLimit_; }
    void setLineLimit(int lines);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void elide();

    QString fullText_;
    Qt::TextElideMode mode_;
    int lineLimit_ = 1;
};

} // namespace pallinor
