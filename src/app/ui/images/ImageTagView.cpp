/*
 * Builds the tag sheet on the shared reference sheet: the source comes from the selection in
 * AppState, the target from the field. sync() redraws both sides and runs on edits, on the running
 * flag and on changes to the selection or the image lists. The source is not stored but read
 * afresh each time, so button and label follow the same state.
 */
#include "app/ui/images/ImageTagView.h"

#include "app/state/AppState.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/ElidingLabel.h"
#include "app/ui/kit/LayoutRows.h"
#include "app/ui/kit/StateObservation.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace pallinor {

ImageTagView::ImageTagView(AppState& state, Operation tag, QWidget* parent)
    : ImageReferenceSheet(state, "Tag", "tag", std::move(tag), {.betweenLines = 12, .betweenParts = 0}, parent)
    , source_(new ElidingLabel({}, Qt::ElideMiddle, this)) {
    setAccessibilityIdentifier(this, "images.tag");
    setWindowTitle("Tag Image");
    source_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    referenceField()->setPlaceholderText(targetPlaceholder);
    block()->addWidget(plainTextLabel("Tag Image", TextStyle::headline, this));
    // The source takes the rest of the row: an eliding label asks for no width of its own.
    auto* sourceRow = new QHBoxLayout;
    sourceRow->setSpacing(12);
    sourceRow->addWidget(plainTextLabel("Source", TextStyle::body, this));
    sourceRow->addWidget(source_, 1);
    block()->addLayout(sourceRow);
    block()->addWidget(referenceField());
    // The base class watches only the field and the running flag. The image lists are needed
    // besides the selection because the selected image can change or vanish while the selected ids
    // stay the same.
    observeState(state, this, {AppStateField::selectedImageIDs, AppStateField::images, AppStateField::dockerImages},
                 [this] { sync(); });
    sync();
}

std::string ImageTagView::sourceReference() const {
    const std::optional<ImageRow> image = state_.selectedImage();
    return image ? image->name : std::string();
}

bool ImageTagView::canTag() const {
    return !isRunning() && canAct();
}

bool ImageTagView::canAct() const {
    // An image with an empty name counts as no source, just like no selection.
    return !sourceReference().empty() && !trimmedReference().empty();
}

void ImageTagView::sync() {
    ImageReferenceSheet::sync();
    referenceField()->setEnabled(!isRunning());
    const std::string source = sourceReference();
    // The dash is for display only; canAct() tests the reference itself, so it never passes as a
    // source.
    source_->setFullText(toQString(source.empty() ? "-" : source));
}

} // namespace pallinor
