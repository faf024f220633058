/*
 * Builds a top-level window around one searchable document view. The view is created first because
 * the window title is read from its document, and a layout without margins lets it fill the
 * window; the close keys are attached last.
 */
#include "app/ui/shell/HelpWindow.h"

#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/shell/MarkdownDocumentView.h"
#include "app/ui/shell/WindowCloseKeys.h"

#include <QVBoxLayout>

namespace pallinor {

HelpWindow::HelpWindow(HelpSearchNavigation& navigation, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , view_(new MarkdownDocumentView({.resourceName = "help", .fallbackTitle = "Pallinor Help", .isSearchable = true},
                                     navigation, this)) {
    setAccessibilityIdentifier(this, "help");
    setWindowTitle(QString::fromStdString(view_->document().title));
    setMinimumSize(minimumWindowSize);
    resize(defaultWindowSize);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    closeOnWindowKeys(this);
}

} // namespace pallinor
