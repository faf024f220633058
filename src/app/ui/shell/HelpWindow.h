// HelpWindow: the single window "help", titled "Pallinor Help"; at least 640 by 520, opened at 760 by 720. Its
// content is the searchable view of the "help" document, which applies the requests of the Help-menu search.
// It follows the system's appearance, never the appearance setting; Escape and Ctrl+W close it. Main thread only; the
// navigation object must outlive the window.
//   auto* help = new HelpWindow(navigation);
//   help->show();
#pragma once

#include <QWidget>

namespace pallinor {

class HelpSearchNavigation;
class MarkdownDocumentView;

class HelpWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize minimumWindowSize{640, 520};
    static constexpr QSize defaultWindowSize{760, 720};

    explicit HelpWindow(HelpSearchNavigation& navigation, QWidget* parent = nullptr);

    MarkdownDocumentView* documentView() const { return view_; }

private:
    MarkdownDocumentView* view_;
};

} // namespace pallinor
