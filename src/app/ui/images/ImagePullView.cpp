/*
 * Fills the shared reference sheet with a title, a one-field form and a live preview of the
 * command. Each edit of the field reaches the overridden sync() through the base class's
 * connection; it refreshes the buttons first and then rewrites the preview from the trimmed text.
 */
#include "app/ui/images/ImagePullView.h"

#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/ElidingLabel.h"
#include "app/ui/kit/LayoutRows.h"
#include "app/ui/kit/ThemeColors.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace pallinor {

ImagePullView::ImagePullView(AppState& state, const QString& title, const QString& commandPreview,
                             const QString& actionTitle, Operation pull, QWidget* parent)
    : ImageReferenceSheet(state, actionTitle, "square.and.arrow.down", std::move(pull),
                          {.betweenLines = 14, .betweenParts = 20}, parent)
    , commandPreview_(commandPreview)
    , title_(plainTextLabel(title, TextStyle::headline, this))
    , preview_(new ElidingLabel({}, Qt::ElideMiddle, this)) {
    setAccessibilityIdentifier(this, "images.pull");
    setWindowTitle(title);
    auto* field = new QFormLayout;
    field->setContentsMargins(0, 0, 0, 0);
    field->addRow("Image", referenceField());
    applyTextStyle(preview_, TextStyle::caption, {.monospaced = true});
    applySecondaryTextColor(preview_);
    block()->addWidget(title_);
    block()->addLayout(field);
    block()->addWidget(preview_);
    // The base constructor only connects sync(), so the first preview and button states are set
    // here, once preview_ exists.
    sync();
}

bool ImagePullView::canPull() const {
    return !isRunning() && canAct();
}

bool ImagePullView::canAct() const {
    return !trimmedReference().empty();
}

void ImagePullView::sync() {
    ImageReferenceSheet::sync();
    // With the prefix "docker pull" and " nginx " typed, the line reads "docker pull nginx".
    preview_->setFullText(commandPreview_ + ' ' + toQString(trimmedReference()));
}

} // namespace pallinor
