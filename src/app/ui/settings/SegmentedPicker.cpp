/*
 * Puts a title on the left and a row of touching buttons on the right, with a QButtonGroup holding
 * the selection; a segment's position in the list is its id throughout.
 */
#include "app/ui/settings/SegmentedPicker.h"

#include "app/ui/kit/AccentButton.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

namespace pallinor {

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
        auto* segment = new SegmentButton(segments[index], this);
        segment->setAccessibleDescription(label);
        // Using the index as the id lets idClicked, button() and checkedId() all speak in
        // positions within the segments list.
        group_->addButton(segment, index);
        segmentsRow->addWidget(segment);
    }
    layout->addLayout(segmentsRow);
    // idClicked comes from the user only; the owner's own selections go through setSelectedIndex.
    connect(group_, &QButtonGroup::idClicked, this, &SegmentedPicker::segmentChosen);
}

// An index with no segment, such as 3 among three segments, leaves the selection as it was.
void SegmentedPicker::setSelectedIndex(int index) {
    if (QAbstractButton* segment = group_->button(index)) {
        const QSignalBlocker blocker(group_);
        segment->setChecked(true);
    }
}

// Gives -1 while no segment is checked.
int SegmentedPicker::selectedIndex() const {
    return group_->checkedId();
}

} // namespace pallinor
