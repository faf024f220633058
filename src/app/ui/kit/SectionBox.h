// SectionBox: a titled group of form rows: the title in the headline style above the rows, 12 points apart, 14
// points of inset, on a softly filled rounded box that takes the full width with its rows at the leading edge.
// The run form's and the build sheet's option sections and the Docker run form's sections are drawn with it.
// Main thread only; the rows become children of the box.
//   auto* section = new SectionBox("Resource Options", page);
//   section->addRow(cpusRow);
#pragma once

#include <QFrame>

class QLabel;
class QVBoxLayout;

namespace pallinor {

class SectionBox : public QFrame {
    Q_OBJECT

public:
    explicit SectionBox(const QString& title, QWidget* parent = nullptr);

    void addRow(QWidget* row);
    QLabel* titleLabel() const { return title_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* title_;
    QVBoxLayout* rows_;
};

} // namespace pallinor
