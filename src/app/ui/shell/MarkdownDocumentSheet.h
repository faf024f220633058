// MarkdownDocumentSheet: a sheet showing one document of the application's resources (the About and
// Acknowledgements sheets): the document view, not searchable; optionally the version line under it; a "Close"
// button that Return presses. Main thread only; the navigation object must outlive the sheet.
//   auto* about = new MarkdownDocumentSheet({.resourceName = "about", .fallbackTitle = "About Pallinor",
//       .minimumSize = {460, 300}, .headerIconResourceName = "AppIcon.icns", .showsVersionFooter = true},
//       navigation, window);
#pragma once

#include "app/ui/kit/Sheet.h"

#include <QSize>
#include <QString>

#include <string>

class QLabel;

namespace pallinor {

class HelpSearchNavigation;
class MarkdownDocumentView;

struct MarkdownDocumentSheetOptions {
    std::string resourceName{};
    std::string fallbackTitle{};
    QSize minimumSize{};
    QString headerIconResourceName{}; // empty: none
    bool showsVersionFooter = false;
};

class MarkdownDocumentSheet : public Sheet {
    Q_OBJECT

public:
    MarkdownDocumentSheet(const MarkdownDocumentSheetOptions& options, HelpSearchNavigation& navigation,
                          QWidget* parent);

    MarkdownDocumentView* documentView() const { return view_; }
    // Null when no version line is shown.
    QLabel* versionFooter() const { return footer_; }

private:
    MarkdownDocumentView* view_;
    QLabel* footer_ = nullptr;
};

} // namespace pallinor
