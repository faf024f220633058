/*
 * Shows a help document as a column of widgets, one per block, and marks search matches in it.
 * Construction loads and parses the document and turns its texts into pieces: a label with its
 * inline text, a folded copy to search and the current highlights. A new query recomputes the
 * highlights of the pieces but renders only those in sight, leaving the others stale until
 * scrolling, resizing or showing brings them into view. Requests from the Help-menu search arrive
 * by signal or on showing, set the query, then scroll to their anchor and are consumed.
 */
#include "app/ui/shell/MarkdownDocumentView.h"

#include "app/model/StandardColor.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/TextStyles.h"
#include "app/ui/kit/ThemeColors.h"
#include "app/ui/kit/Workspace.h"
#include "app/ui/shell/BlockColumnLayout.h"
#include "app/ui/shell/MarkdownBlockParser.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <utility>

namespace pallinor {

namespace {

QFont headingFont(int level) {
    // Levels 4 to 6 share the headline style; only levels 1 and 2 are bold.
    const TextStyle style = level == 1   ? TextStyle::largeTitle
                            : level == 2 ? TextStyle::title
                            : level == 3 ? TextStyle::title2
                                         : TextStyle::headline;
    return textStyleFont(style, {.weight = level <= 2 ? QFont::Bold : QFont::DemiBold});
}

// The colour's own alpha is ignored in favour of the one given: a red of 255, 0, 0 at 0.5 gives
// "rgba(255,0,0,0.5)". Used for style sheets as well as for the rich text of highlights.
QString rgba(const QColor& color, double alpha) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(alpha);
}

QString countText(std::size_t count) {
    return count == 1 ? QStringLiteral("1 match") : QStringLiteral("%1 matches").arg(count);
}

QWidget* row(QWidget* parent, int spacing) {
    auto* widget = new QWidget(parent);
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return widget;
}

// The text of the block as the searchable text has it: its inline rendering, also for code.
std::string searchableLine(const MarkdownBlock& block) {
    switch (block.kind) {
    case MarkdownBlock::Kind::unorderedList:
    case MarkdownBlock::Kind::orderedList: {
        std::string lines;
        for (std::size_t index = 0; index < block.items.size(); ++index) {
            // A line break between items keeps the end of one and the start of the next from
            // reading as one word.
            lines += (index > 0 ? "\n" : "") + parseInlineMarkdown(block.items[index]).plain();
        }
        return lines;
    }
    case MarkdownBlock::Kind::divider:
        return {};
    default:
        return parseInlineMarkdown(block.text).plain();
    }
}

} // namespace

// document_ is loaded from options_ and blocks_ is parsed from document_, so the members must be
// initialised in that order; the options parameter is already moved from by then.
MarkdownDocumentView::MarkdownDocumentView(MarkdownDocumentOptions options, HelpSearchNavigation& navigation,
                                           QWidget* parent)
    : QWidget(parent)
    , options_(std::move(options))
    , navigation_(&navigation)
    , document_(MarkdownResource::load(options_.resourceName, options_.fallbackTitle, options_.bundles))
    , blocks_(MarkdownBlockParser::parse(document_.markdown)) {
    setWindowTitle(QString::fromStdString(document_.title));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (options_.isSearchable) {
        layout->addWidget(makeSearchBar());
        auto* divider = new QFrame(this);
        divider->setFrameShape(QFrame::HLine);
        layout->addWidget(divider);
    }

    scrollArea_ = new QScrollArea(this);
    setAccessibilityIdentifier(scrollArea_, "markdown.document");
    // The content follows the viewport's width, which makes paragraphs wrap instead of needing the
    // horizontal bar turned off below.
    scrollArea_->setWidgetResizable(true);
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content_ = new QWidget(scrollArea_);
    auto* column = new BlockColumnLayout(content_);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(18);

    if (!options_.headerIconResourceName.isEmpty()) {
        const QImage icon = MarkdownResource::loadImage(options_.headerIconResourceName, options_.bundles);
        // An icon that can't be loaded is left out without a gap.
        if (!icon.isNull()) {
            headerImage_ = new QLabel(content_);
            setAccessibilityIdentifier(headerImage_, "markdown.headerImage");
            headerImage_->setAccessibleName(QStringLiteral("Pallinor app icon"));
            headerImage_->setPixmap(QPixmap::fromImage(
                icon.scaled(headerIconSize, headerIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
            column->addWidget(headerImage_);
            column->setAlignment(headerImage_, Qt::AlignHCenter);
        }
    }

    std::string searchable;
    for (std::size_t index = 0; index < blocks_.size(); ++index) {
        QWidget* widget = makeBlockWidget(blocks_[index], content_);
        const std::optional<std::string> anchor = blocks_[index].anchor();
        // The object name is what scrollToAnchor() looks for. Blocks without an anchor are named
        // by position, such as "markdown-block-3".
        widget->setObjectName(QString::fromStdString(anchor.value_or("markdown-block-" + std::to_string(index))));
        column->addWidget(widget);
        blockWidgets_.push_back(widget);
        searchable += (index > 0 ? "\n" : "") + searchableLine(blocks_[index]);
    }
    // setSearchQuery() uses this without a null test, so it must be built before any query can
    // arrive.
    searchableText_ = std::make_unique<FoldedSearchText>(searchable);
    scrollArea_->setWidget(content_);
    layout->addWidget(scrollArea_, 1);

    // A resize can bring stale pieces into sight without moving the scroll bar, so the viewport's
    // resizes are watched as well as the bar's value.
    scrollArea_->viewport()->installEventFilter(this);
    connect(scrollArea_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &MarkdownDocumentView::renderStalePiecesInSight);
    connect(&navigation, &HelpSearchNavigation::requestChanged, this, [this] {
        // A hidden view leaves the request pending; showEvent() picks it up.
        if (navigation_ && isVisible()) {
            applyHelpSearchRequest(navigation_->request());
        }
    });
}

MarkdownDocumentView::~MarkdownDocumentView() = default;

QWidget* MarkdownDocumentView::makeSearchBar() {
    auto* bar = row(this, 10);
    bar->layout()->setContentsMargins(11, 11, 11, 11);
    auto* symbol = new QLabel(bar);
    setSymbol(symbol, "magnifyingglass", 16);
    searchField_ = new QLineEdit(bar);
    setAccessibilityIdentifier(searchField_, "help.search");
    searchField_->setPlaceholderText(QStringLiteral("Search help documentation"));
    matchCount_ = new QLabel(bar);
    setAccessibilityIdentifier(matchCount_, "help.matchCount");
    clearButton_ = new QToolButton(bar);
    setAccessibilityIdentifier(clearButton_, "help.clearSearch");
    clearButton_->setAccessibleName(QStringLiteral("Clear search"));
    clearButton_->setAutoRaise(true);
    setSymbol(clearButton_, "xmark.circle.fill");
    bar->layout()->addWidget(symbol);
    bar->layout()->addWidget(searchField_);
    bar->layout()->addWidget(matchCount_);
    bar->layout()->addWidget(clearButton_);
    connect(searchField_, &QLineEdit::textChanged, this, &MarkdownDocumentView::setSearchQuery);
    connect(clearButton_, &QToolButton::clicked, this, [this] { setSearchQuery(QString()); });
    syncSearchBar();
    return bar;
}

QLabel* MarkdownDocumentView::addPiece(InlineText text, bool preservesLines, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(!preservesLines);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // With this off the label reports a clicked link instead of opening it, so that openLink() can
    // treat links within the document itself.
    label->setOpenExternalLinks(false);
    connect(label, &QLabel::linkActivated, this, &MarkdownDocumentView::openLink);
    // Folded before the text is moved into the piece on the next line.
    FoldedSearchText folded(text.plain());
    pieces_.push_back({label, std::move(text), std::move(folded), preservesLines});
    render(pieces_.back());
    return label;
}

QWidget* MarkdownDocumentView::makeBlockWidget(const MarkdownBlock& block, QWidget* parent) {
    switch (block.kind) {
    case MarkdownBlock::Kind::heading: {
        QLabel* label = addPiece(parseInlineMarkdown(block.text), false, parent);
        label->setFont(headingFont(block.level));
        label->setContentsMargins(0, block.level == 1 ? 4 : 8, 0, 0);
        return label;
    }
    case MarkdownBlock::Kind::paragraph: {
        QLabel* label = addPiece(parseInlineMarkdown(block.text), false, parent);
        label->setFont(textStyleFont(TextStyle::body));
        return label;
    }
    case MarkdownBlock::Kind::unorderedList:
    case MarkdownBlock::Kind::orderedList:
        return makeListWidget(block, parent);
    case MarkdownBlock::Kind::code: {
        auto* frame = new QScrollArea(parent);
        frame->setWidgetResizable(true);
        frame->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        frame->setFrameShape(QFrame::NoFrame);
        frame->setStyleSheet(
            QStringLiteral("QScrollArea { background: %1; border: 1px solid %2; border-radius: 8px; }")
                .arg(rgba(palette().color(QPalette::Base), 0.7), rgba(secondaryTextColor(this), 0.25)));
        // Code is shown as written, without inline parsing, and its label doesn't wrap; long lines
        // scroll sideways in this block's own area.
        QLabel* label = addPiece(plainInlineText(block.text), true, frame);
        label->setFont(textStyleFont(TextStyle::body, {.monospaced = true}));
        label->setContentsMargins(14, 14, 14, 14);
        label->setAutoFillBackground(false);
        // Lets the tinted background of the frame show through the label.
        label->setStyleSheet(QStringLiteral("background: transparent;"));
        frame->setWidget(label);
        // Taken after font and margins are set, as both change the size hint. The vertical bar is
        // off, so the height must hold the whole text, the 2 extra pixels and the horizontal bar,
        // or the last line could be cut.
        frame->setFixedHeight(label->sizeHint().height() + 2 + frame->horizontalScrollBar()->sizeHint().height());
        return frame;
    }
    case MarkdownBlock::Kind::quote: {
        QWidget* quote = row(parent, 12);
        auto* bar = new QFrame(quote);
        bar->setFixedWidth(4);
        bar->setStyleSheet(
            QStringLiteral("background: %1; border-radius: 2px;").arg(rgba(secondaryTextColor(this), 0.5)));
        QLabel* label = addPiece(parseInlineMarkdown(block.text), false, quote);
        applySecondaryTextColor(label);
        quote->layout()->addWidget(bar);
        // The cast is needed for the stretch and alignment arguments, which QLayout's own
        // addWidget lacks.
        static_cast<QHBoxLayout*>(quote->layout())->addWidget(label, 1, Qt::AlignTop);
        return quote;
    }
    case MarkdownBlock::Kind::divider: {
        auto* divider = new QFrame(parent);
        divider->setFrameShape(QFrame::HLine);
        return divider;
    }
    }
    // Reached only by a kind the switch doesn't name; callers use the result without a null test.
    return new QWidget(parent);
}

QWidget* MarkdownDocumentView::makeListWidget(const MarkdownBlock& block, QWidget* parent) {
    const bool ordered = block.kind == MarkdownBlock::Kind::orderedList;
    auto* list = new QWidget(parent);
    auto* layout = new QVBoxLayout(list);
    layout->setContentsMargins(ordered ? 4 : 8, 0, 0, 0);
    layout->setSpacing(8);
    for (std::size_t index = 0; index < block.items.size(); ++index) {
        QWidget* item = row(list, 10);
        // Numbered by position from 1, since the parser drops the written numbers: items written
        // "3." and "4." show as "1." and "2.".
        auto* marker = new QLabel(ordered ? QStringLiteral("%1.").arg(index + 1) : QStringLiteral("\u2022"), item);
        marker->setFixedWidth(ordered ? 24 : 12);
        marker->setAlignment(Qt::AlignRight | Qt::AlignTop);
        marker->setFont(textStyleFont(TextStyle::body));
        QLabel* text = addPiece(parseInlineMarkdown(block.items[index]), false, item);
        text->setFont(textStyleFont(TextStyle::body));
        auto* itemLayout = static_cast<QHBoxLayout*>(item->layout());
        itemLayout->addWidget(marker, 0, Qt::AlignTop);
        itemLayout->addWidget(text, 1, Qt::AlignTop);
        layout->addWidget(item);
    }
    return list;
}

void MarkdownDocumentView::render(Piece& piece) {
    // The colour scheme is read at each rendering, so a label rendered earlier keeps its old
    // highlight colour until it is rendered again.
    const QColor yellow = toQColor(standardColor(StandardColor::yellow, colorSchemeOf(palette())));
    const std::string color = rgba(yellow, 0.6).toStdString();
    const std::string body = inlineRichText(piece.text, piece.highlights, color);
    // Both styles keep runs of spaces and line breaks; "pre-wrap" also lets long lines wrap, which
    // code must not do.
    const char* style = piece.preservesLines ? "white-space:pre" : "white-space:pre-wrap";
    piece.label->setText(QString::fromStdString("<p style=\"margin:0;" + std::string(style) + "\">" + body + "</p>"));
    piece.stale = false;
}

bool MarkdownDocumentView::isInSight(const QWidget* widget) const {
    const QRect sight = scrollArea_->viewport()->rect();
    // In viewport coordinates, so a piece scrolled off the top has a negative y: at -40 with a
    // height of 30 it is out of sight, with a height of 60 its lower part still shows.
    const QPoint top = widget->mapTo(scrollArea_->viewport(), QPoint(0, 0));
    return QRect(top, widget->size()).intersects(sight);
}

void MarkdownDocumentView::renderStalePiecesInSight() {
    // Positions say little while the view is hidden; showEvent() calls this again.
    if (!isVisible()) {
        return;
    }
    for (Piece& piece : pieces_) {
        if (piece.stale && isInSight(piece.label)) {
            render(piece);
        }
    }
}

void MarkdownDocumentView::setSearchQuery(const QString& query) {
    // Keeps field and query in step. With a search field, a query from elsewhere only changes the
    // field, whose signal calls this again with equal texts, and the work is done in that inner
    // call.
    if (searchField_ && searchField_->text() != query) {
        searchField_->setText(query); // comes back here through textChanged
        return;
    }
    if (query == searchQuery_) {
        return;
    }
    searchQuery_ = query;
    // The query is folded once here, in the same way as the texts it is matched against.
    const std::string folded = FoldedSearchText::foldedQuery(query.toStdString());
    // Counted over the joined text of the whole document, not summed from the highlights of the
    // pieces.
    count_ = searchableText_->matchCount(folded);
    const bool visible = isVisible();
    for (Piece& piece : pieces_) {
        ByteRanges highlights = piece.folded.matchRanges(folded);
        // Most keystrokes leave many pieces unchanged, and skipping them saves rebuilding their
        // labels.
        if (highlights == piece.highlights) {
            continue;
        }
        piece.highlights = std::move(highlights);
        piece.stale = true;
        // While hidden, every changed piece is rendered at once, because its place in the viewport
        // can't be relied on yet.
        if (!visible || isInSight(piece.label)) {
            render(piece);
        }
    }
    syncSearchBar();
}

void MarkdownDocumentView::syncSearchBar() {
    // A view without a search bar can still be given a query, so this must do nothing there.
    if (!matchCount_) {
        return;
    }
    const bool typed = !searchQuery_.isEmpty();
    matchCount_->setVisible(typed);
    clearButton_->setVisible(typed);
    matchCount_->setText(countText(count_));
    // An unsuccessful search turns the count red.
    followTextColor(matchCount_, count_ > 0 ? &secondaryTextColor : &errorTextRed);
}

bool MarkdownDocumentView::scrollToAnchor(const QString& anchor) {
    for (QWidget* widget : blockWidgets_) {
        // The first block with the name wins when headings share an anchor.
        if (widget->objectName() != anchor) {
            continue;
        }
        QScrollBar* bar = scrollArea_->verticalScrollBar();
        // A block near the end can't reach the top of the view: at y 1100 with a maximum of 900,
        // the target is 900.
        const int target = std::min(bar->maximum(), widget->mapTo(content_, QPoint(0, 0)).y());
        if (systemReducesMotion()) {
            bar->setValue(target);
        } else {
            // Each step changes the bar's value, so stale pieces are rendered as they scroll into
            // sight. The function returns true while the animation is still running.
            auto* animation = new QPropertyAnimation(bar, "value", this);
            animation->setDuration(scrollAnimationMilliseconds);
            animation->setEasingCurve(QEasingCurve::InOutQuad);
            animation->setEndValue(target);
            animation->start(QAbstractAnimation::DeleteWhenStopped);
        }
        return true;
    }
    return false;
}

void MarkdownDocumentView::openLink(const QString& link) {
    const QUrl url(link);
    // A link such as "#ports" has a fragment but neither scheme nor host and stays in this
    // document. The fragment is decoded because anchors hold plain characters, not percent
    // escapes.
    if (url.scheme().isEmpty() && url.host().isEmpty() && !url.fragment().isEmpty()) {
        scrollToAnchor(url.fragment(QUrl::FullyDecoded));
        return;
    }
    workspace().openURL(url);
}

void MarkdownDocumentView::applyHelpSearchRequest(const std::optional<HelpSearchNavigationRequest>& request) {
    // Other documents share the navigation object; they must neither react to a request nor
    // consume it.
    if (options_.resourceName != "help" || !request) {
        return;
    }
    setSearchQuery(QString::fromStdString(request->query));
    // Put off to a later turn of the event loop, so that a view just being shown can be laid out
    // before the anchor's position is read. The id and anchor are copied, as the request may be
    // replaced meanwhile, and the timer is dropped if the view is destroyed first.
    QTimer::singleShot(0, this, [this, id = request->id, anchor = request->anchor] {
        if (anchor) {
            scrollToAnchor(QString::fromStdString(*anchor));
        }
        // Tested again, because the navigation object may have gone since the timer was set.
        // Consuming by id names the request that was handled, even if a newer one has come in.
        if (navigation_) {
            navigation_->consume(id);
        }
    });
}

void MarkdownDocumentView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    renderStalePiecesInSight();
    if (navigation_) {
        applyHelpSearchRequest(navigation_->request());
    }
}

bool MarkdownDocumentView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scrollArea_->viewport() && event->type() == QEvent::Resize) {
        renderStalePiecesInSight();
    }
    // The event is only observed; passing it on lets the viewport handle its own resize.
    return QWidget::eventFilter(watched, event);
}

} // namespace pallinor
