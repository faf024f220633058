/*
 * Stacks a document view, an optional version line, a dividing rule and a row with the close
 * button into one sheet. The view loads its document while the members are initialised, so the
 * constructor's body can already take the window title from it.
 */
#include "app/ui/shell/MarkdownDocumentSheet.h"

#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/TextStyles.h"
#include "app/ui/kit/ThemeColors.h"
#include "app/ui/shell/MarkdownDocumentView.h"
#include "app/ui/shell/VersionFooter.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace pallinor {

MarkdownDocumentSheet::MarkdownDocumentSheet(const MarkdownDocumentSheetOptions& options,
                                             HelpSearchNavigation& navigation, QWidget* parent)
    : Sheet(parent)
    , view_(new MarkdownDocumentView({.resourceName = options.resourceName,
                                      .fallbackTitle = options.fallbackTitle,
                                      .headerIconResourceName = options.headerIconResourceName},
                                     navigation, this)) {
    // The resource name makes the identifier, so "about" gives "sheet.about".
    setAccessibilityIdentifier(this, "sheet." + options.resourceName);
    setWindowTitle(QString::fromStdString(view_->document().title));
    setMinimumSize(options.minimumSize);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The only stretch in the column: the document takes the spare height, and the parts below
    // keep their own.
    layout->addWidget(view_, 1);
    // Needs both the option and a version text; otherwise footer_ stays null and no gap is left
    // for it.
    if (const std::optional<std::string> version = applicationVersionFooterText();
        options.showsVersionFooter && version) {
        footer_ = new QLabel(QString::fromStdString(*version), this);
        setAccessibilityIdentifier(footer_, "sheet.versionFooter");
        applyTextStyle(footer_, TextStyle::caption);
        applySecondaryTextColor(footer_);
        footer_->setAlignment(Qt::AlignHCenter);
        footer_->setContentsMargins(0, 0, 0, 12);
        layout->addWidget(footer_);
    }
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(11, 11, 11, 11);
    // Takes the spare width ahead of the button, which pushes it to the end of the row.
    buttons->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    setAccessibilityIdentifier(close, "sheet.close");
    setSymbol(close, "xmark");
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    setDefaultButton(close);
}

} // namespace pallinor
