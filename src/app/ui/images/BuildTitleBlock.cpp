/*
 * Stacks an image's name over a line that joins the runtime's name and a fixed suffix. Styles,
 * identifiers and suffix are settled at construction; showImage() replaces only the two texts, so
 * one block can serve one build after another.
 */
#include "app/ui/images/BuildTitleBlock.h"

#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/CapitalizedWords.h"
#include "app/ui/kit/TextStyles.h"
#include "app/ui/kit/ThemeColors.h"

#include <QLabel>
#include <QVBoxLayout>

namespace pallinor {

BuildTitleBlock::BuildTitleBlock(const QString& identifierPrefix, QString suffix, QWidget* parent)
    : QWidget(parent)
    , suffix_(std::move(suffix))
    , title_(new QLabel(this))
    , subtitle_(new QLabel(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    setAccessibilityIdentifier(title_, (identifierPrefix + ".title").toStdString());
    // QLabel's default format would guess, and could render a name holding tags as rich text.
    title_->setTextFormat(Qt::PlainText);
    applyTextStyle(title_, TextStyle::headline);
    layout->addWidget(title_);
    setAccessibilityIdentifier(subtitle_, (identifierPrefix + ".subtitle").toStdString());
    subtitle_->setTextFormat(Qt::PlainText);
    applyTextStyle(subtitle_, TextStyle::caption);
    applySecondaryTextColor(subtitle_);
    layout->addWidget(subtitle_);
}

void BuildTitleBlock::showImage(const std::string& imageName, ObjectCreatorCommand runtime) {
    title_->setText(toQString(imageName));
    // The suffix brings its own leading space: "Docker" and " build history" give "Docker build
    // history".
    subtitle_->setText(toQString(capitalizedWords(std::string(rawValue(runtime)))) + suffix_);
}

} // namespace pallinor
