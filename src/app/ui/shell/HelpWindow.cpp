#include "app/ui/shell/HelpWindow.h"

#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/EmptyStateView.h"

#include <QVBoxLayout>

namespace pallinor {

HelpWindow::HelpWindow(QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setAccessibilityIdentifier(this, "help");
    setWindowTitle(QStringLiteral("Pallinor Help"));
    setMinimumSize(minimumWindowSize);
    resize(defaultWindowSize);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new EmptyStateView("Pallinor Help", "questionmark.circle",
                                         "The help documents are not available in this version yet.", this));
}

} // namespace pallinor
