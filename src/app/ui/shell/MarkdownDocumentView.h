// MarkdownDocumentView: one document of the application's resources as a scrolling column of blocks, each a
// widget named by its anchor (a heading's anchor, else "markdown-block-N"), with an optional header image and an
// optional search bar ("help.search") that counts and highlights matches, case and marks ignored. The blocks are
// built once; a change of the search re-renders only the blocks whose highlights change, those out of sight when
// they come into sight. A fragment link scrolls to its anchor; every other link goes to the Workspace. The view of
// the "help" document applies the help window's requests: on show and on each change it fills the search, then
// after a yield scrolls to the anchor and consumes the request; other documents leave requests alone. Main thread
// only; the navigation object must outlive the view.
//   auto* view = new MarkdownDocumentView({.resourceName = "help", .fallbackTitle = "Pallinor Help",
//                                          .isSearchable = true}, navigation, window);
#pragma once

#include "app/ui/shell/FoldedSearchText.h"
#include "app/ui/shell/HelpSearchNavigation.h"
#include "app/ui/shell/InlineMarkdown.h"
#include "app/ui/shell/MarkdownBlock.h"
#include "app/ui/shell/MarkdownResource.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace pallinor {

struct MarkdownDocumentOptions {
    std::string resourceName{};
    std::string fallbackTitle{};
    bool isSearchable = false;
    QString headerIconResourceName{}; // empty: no header image
    std::vector<QString> bundles = MarkdownResource::applicationBundles();
};

class MarkdownDocumentView : public QWidget {
    Q_OBJECT

public:
    static constexpr int headerIconSize = 128;
    static constexpr int scrollAnimationMilliseconds = 250;

    MarkdownDocumentView(MarkdownDocumentOptions options, HelpSearchNavigation& navigation, QWidget* parent = nullptr);
    ~MarkdownDocumentView() override;

    const MarkdownResource& document() const { return document_; }
    const std::vector<MarkdownBlock>& blocks() const { return blocks_; }
    // The block widgets in document order, each named by its anchor.
    const std::vector<QWidget*>& blockWidgets() const { return blockWidgets_; }
    QLabel* headerImage() const { return headerImage_; }
    QScrollArea* scrollArea() const { return scrollArea_; }
    QLineEdit* searchField() const { return searchField_; }
    QLabel* matchCountLabel() const { return matchCount_; }

    QString searchQuery() const { return searchQuery_; }
    void setSearchQuery(const QString& query);
    std::size_t matchCount() const { return count_; }

    // Puts the first block named `anchor` at the top, at once under the desktop's reduce motion, else with a short
    // animation; false when there is none.
    bool scrollToAnchor(const QString& anchor);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One label of rendered text and what its highlights are made from.
    struct Piece {
        QLabel* label;
        InlineText text;
        FoldedSearchText folded;
        bool preservesLines; // code: lines never wrap
        ByteRanges highlights{};
        bool stale = false;
    };

    QWidget* makeSearchBar();
    QWidget* makeBlockWidget(const MarkdownBlock& block, QWidget* parent);
    QWidget* makeListWidget(const MarkdownBlock& block, QWidget* parent);
    QLabel* addPiece(InlineText text, bool preservesLines, QWidget* parent);
    void render(Piece& piece);
    void renderStalePiecesInSight();
    bool isInSight(const QWidget* widget) const;
    void openLink(const QString& link);
    void applyHelpSearchRequest(const std::optional<HelpSearchNavigationRequest>& request);
    void syncSearchBar();

    MarkdownDocumentOptions options_;
    QPointer<HelpSearchNavigation> navigation_;
    MarkdownResource document_;
    std::vector<MarkdownBlock> blocks_;
    std::unique_ptr<FoldedSearchText> searchableText_;
    std::vector<Piece> pieces_;
    std::vector<QWidget*> blockWidgets_;

    QString searchQuery_;
    std::size_t count_ = 0;

    QLineEdit* searchField_ = nullptr;
    QLabel* matchCount_ = nullptr;
    QToolButton* clearButton_ = nullptr;
    QLabel* headerImage_ = nullptr;
    QScrollArea* scrollArea_ = nullptr;
    QWidget* content_ = nullptr;
};

} // namespace pallinor
