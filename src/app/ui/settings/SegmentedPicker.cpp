#include "app/ui/settings/SegmentedPicker.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>

namespace pallinor {

namespace {

// A segment of the picker. The chosen one is filled with the selection colour: the style's pressed look barely
// differs from its raised one, least of all on a dark palette.
class PickerSegment final : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override {
        if (!isChecked()) {
            QPushButton::paintEvent(event);
            return;
        }
        // Drawn here, not by the style, which lightens and greys a button's colour into too little contrast.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::Highlight));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        painter.setPen(palette().color(QPalette::HighlightedText));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

} // namespace

SegmentedPicker::SegmentedPicker(const QString& label, const QStringList& segments, QWidget* parent)
    : QWidget(parent)
    , group_(new QButtonGroup(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(label, this);
    title->setTextFormat(Qt::PlainText);
    layout->addWidget(title);
    layout->addStretch();
    auto* segmentsRow = new QHBoxLayout;
    segmentsRow->setSpacing(0);
    for (int index = 0; index < segments.size(); ++index) {
        auto* segment = new PickerSegment(segments[index], this);
        segment->setCheckable(true);
        segment->setAccessibleDescription(label);
        group_->addButton(segment, index);
        segmentsRow->addWidget(segment);
    }
    layout->addLayout(segmentsRow);
    // idClicked comes from the user only; the owner's own selections go through setSelectedIndex.
    connect(group_, &QButtonGroup::idClicked, this, &SegmentedPicker::segmentChosen);
}

void SegmentedPicker::setSelectedIndex(int index) {
    if (QAbstractButton* segment = group_->button(index)) {
        const QSignalBlocker blocker(group_);
        segment->setChecked(true);
    }
}

int SegmentedPicker::selectedIndex() const {
    return group_->checkedId();
}

} // namespace pallinor
