/*
 * Keeps a column of row widgets in step with a list of row records. setRows matches views to
 * records by id, reuses, makes or drops views, puts them in order and then states dividers and
 * selection afresh. Presses and menu requests travel the other way: the row content calls back,
 * the row view adds its id, and the table emits a signal. A press does not select by itself; the
 * selection changes only through setSelectedID. views_ and rowsLayout_ must hold the same widgets
 * at the same positions, since one index serves both.
 */
#include "app/ui/kit/StackTable.h"

#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/AccessibilityValue.h"
#include "app/ui/kit/Divider.h"
#include "app/ui/kit/SelectionPainter.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/ThemeColors.h"
#include "app/ui/kit/ThemeTintedSymbol.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <deque>
#include <functional>
#include <unordered_map>
#include <utility>

namespace pallinor {

namespace {

// One line of plain text, elided at the trailing end when the column is narrower than the text, or in a symbol
// column a symbol at the leading edge. A bounded column asks for its maximum width, so the header and every row lay
// their columns out alike whatever the texts.
class CellLabel : public QLabel {
public:
    CellLabel(const StackTableColumn& column, TextStyleVariant variant, QWidget* parent)
        : QLabel(parent)
        , maximumWidth_(column.maximumWidth) {
        setTextFormat(Qt::PlainText);
        applyTextStyle(this, column.style, variant);
        if (maximumWidth_) {
            setMaximumWidth(*maximumWidth_);
        }
        // An unbounded column expands into the spare width; a bounded one may shrink below its
        // maximum when the row is narrow.
        setSizePolicy(maximumWidth_ ? QSizePolicy::Preferred : QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

    QSize sizeHint() const override {
        QSize hint = QLabel::sizeHint();
        if (maximumWidth_) {
            // The text's own width is ignored. With a maximum of 120 in the first column and room
            // enough, the second cell starts at 12 + 120 + 12 = 144 in each row, whether the text
            // is short or long.
            hint.setWidth(*maximumWidth_);
        }
        return hint;
    }

    // A minimum width of zero lets the layout squeeze a cell below its text, so a long text is
    // elided instead of widening the row past the viewport.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect area = contentsRect();
        // After clear() the pixmap is null and the text empty, so a blank symbol cell falls
        // through to the text branch and draws nothing.
        if (!pixmap().isNull()) {
            // Logical size, not pixels: a 32-pixel pixmap with a device ratio of 2 counts as 16
            // here, so it is centred rightly on dense screens.
            const QSize size = pixmap().deviceIndependentSize().toSize();
            painter.drawPixmap(QPoint(area.left(), area.top() + (area.height() - size.height()) / 2), pixmap());
            return;
        }
        painter.setPen(palette().color(foregroundRole()));
        // Elided anew at each paint for the current width; text() keeps the whole string, so
        // widening the column brings the rest back.
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
    }

private:
    std::optional<int> maximumWidth_;
};

// A horizontal stack of one cell per column, with the table's insets and spacing; a trailing space only when no
// column takes the rest.
QHBoxLayout* makeCellsLayout(QWidget* owner, const std::vector<StackTableColumn>& columns,
                             const std::function<QLabel*(const StackTableColumn&)>& makeCell) {
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(StackTable::rowInset, StackTable::rowInset, StackTable::rowInset, StackTable::rowInset);
    layout->setSpacing(StackTable::cellSpacing);
    bool unbounded = false;
    for (const StackTableColumn& column : columns) {
        // Only unbounded columns get a stretch factor, so they take the spare width before the
        // bounded ones are considered.
        layout->addWidget(makeCell(column), column.maximumWidth ? 0 : 1, Qt::AlignVCenter);
        unbounded = unbounded || !column.maximumWidth;
    }
    if (!unbounded) {
        // With bounded columns alone, the surplus width would otherwise be spread between the
        // cells and move their left edges as the table is resized.
        layout->addStretch(1);
    }
    return layout;
}

// Once autoFillBackground is on, QWidget fills itself with the palette's Window colour before its
// paintEvent, so a plain widget needs no subclass to get a background.
void fillBackground(QWidget* widget, const QColor& color) {
    QPalette colors = widget->palette();
    colors.setColor(QPalette::Window, color);
    widget->setPalette(colors);
    widget->setAutoFillBackground(true);
}

} // namespace

// The row itself: the cells on the selection highlight (on a clear base), a hit area over the whole rectangle
// and the accessibility element. A class of its own, so that its accessibility value is read by the kit's interface
// and not by the toolkit's one of plain widgets.
class StackTableRowContent : public QWidget {
    Q_OBJECT

public:
    StackTableRowContent(const std::vector<StackTableColumn>& columns, std::function<void()> pressed,
                         std::function<void(const QPoint&)> menuRequested, QWidget* parent)
        : QWidget(parent)
        , columns_(columns)
        , pressed_(std::move(pressed))
        , menuRequested_(std::move(menuRequested)) {
        // Before anything asks for the row's interface, which is made once.
        setAccessibilityValue(this, QStringLiteral("Not selected"));
        // The callback runs once per column, in order, so cells_[i] belongs to columns_[i];
        // showRow indexes both with one position.
        makeCellsLayout(this, columns, [this](const StackTableColumn& column) {
            auto* cell = new CellLabel(column, {.monospaced = true}, this);
            cells_.push_back(cell);
            return cell;
        });
    }

    void showRow(const StackTableRow& row) {
        for (std::size_t position = 0; position < cells_.size(); ++position) {
            // A record with fewer cells than columns is filled up with default cells: two cells in
            // a three-column table leave the third one blank. Cells beyond the last column are
            // ignored.
            const StackTableCell cell = position < row.cells.size() ? row.cells[position] : StackTableCell{};
            if (columns_[position].symbols) {
                showSymbol(cells_[position], cell);
                continue;
            }
            cells_[position]->setText(toQString(cell.text));
            QPalette colors = cells_[position]->palette();
            // Set for primary cells too, because a reused label may still carry the secondary
            // colour of its previous record. The normal colour is read from the row's palette, not
            // from the label's, for the same reason.
            colors.setColor(QPalette::WindowText,
                            cell.secondary ? secondaryTextColor(this) : palette().color(QPalette::WindowText));
            cells_[position]->setPalette(colors);
        }
        // The identifier sets the accessible name too, so the label comes after it.
        setAccessibilityIdentifier(this, row.accessibilityIdentifier);
        setAccessibleName(toQString(row.accessibilityLabel));
    }

    void setSelected(bool selected) {
        const QString value = selected ? QStringLiteral("Selected") : QStringLiteral("Not selected");
        // setRows calls this for each row at every refresh, so an unchanged state must not cause a
        // repaint. A new row starts out as false and "Not selected", so a first call with false
        // returns here.
        if (selected_ == selected && accessibilityValue(this) == value) {
            return;
        }
        selected_ = selected;
        setAccessibilityValue(this, value);
        update();
    }

protected:
    // Children are painted after their parent, so the cells appear on top of the highlight. The
    // theme and palette are read at each paint.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        SelectionPainter::paint(painter, rect(),
                                SelectionPainter::decoration(accessibleTheme(this), selected_,
                                                             palette().color(QPalette::Highlight), Qt::transparent));
    }

    void contextMenuEvent(QContextMenuEvent* event) override {
        // Cell labels ignore this event, so it reaches the row from any point in it. The position
        // is global because a menu opens in screen coordinates.
        menuRequested_(event->globalPos());
        event->accept();
    }

    // Acts on the press, not on the release. Plain labels ignore mouse presses, so a press on a
    // cell arrives here as well. Other buttons go to QWidget, which ignores them and lets the
    // parent have them.
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            pressed_();
            event->accept();
            return;
        }
        QWidget::mousePressEvent(event);
    }

private:
    void showSymbol(CellLabel* label, const StackTableCell& cell) {
        // CellLabel reports a minimum width of zero, so the explicit minimum is what keeps the 16
        // by 16 place for a blank or in a squeezed row.
        label->setMinimumSize(symbolSize, symbolSize);
        // Written before the blank case is split off, so a reused cell that turns blank does not
        // keep the name of its former symbol.
        label->setProperty(symbolNameProperty, toQString(cell.symbol));
        if (cell.symbol.empty()) {
            label->clear();
            return;
        }
        setSymbol(label, cell.symbol, symbolSize, statusTint(cell.symbolStatus));
    }

    static constexpr int symbolSize = 16;

    std::vector<StackTableColumn> columns_;
    std::function<void()> pressed_;
    std::function<void(const QPoint&)> menuRequested_;
    std::vector<CellLabel*> cells_;
    bool selected_ = false;
};

// A row and the divider beneath it, which the table hides under the last row.
class StackTableRowView : public QWidget {
public:
    // The callbacks read row_.id when they are called, not when they are made. That matters here,
    // because row_ is declared after content_ and is not yet constructed while content_ is being
    // built. apply runs in the body, when all members exist.
    StackTableRowView(const std::vector<StackTableColumn>& columns, const StackTableRow& row,
                      std::function<void(const std::string&)> pressed,
                      std::function<void(const std::string&, const QPoint&)> menuRequested, QWidget* parent)
        : QWidget(parent)
        , content_(new StackTableRowContent(
              columns, [this, pressed = std::move(pressed)] { pressed(row_.id); },
              [this, menuRequested = std::move(menuRequested)](const QPoint& at) { menuRequested(row_.id, at); }, this))
        , divider_(new Divider(this)) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(content_);
        layout->addWidget(divider_);
        apply(row);
    }

    const StackTableRow& row() const { return row_; }
    QWidget* content() const { return content_; }
    // isHidden reports the explicit choice made by setDividerShown; isVisible would also be false
    // while the table itself is not on screen.
    bool hasDivider() const { return !divider_->isHidden(); }

    // Redraws the row only when it changed.
    void apply(const StackTableRow& row) {
        // shown_ covers the first call: a record equal to a default StackTableRow would otherwise
        // match the fresh row_ and never reach the cells.
        if (shown_ && row_ == row) {
            return;
        }
        row_ = row;
        shown_ = true;
        content_->showRow(row_);
    }

    void setSelected(bool selected) { content_->setSelected(selected); }
    void setDividerShown(bool shown) { divider_->setHidden(!shown); }

private:
    StackTableRowContent* content_;
    Divider* divider_;
    StackTableRow row_;
    bool shown_ = false;
};

StackTable::StackTable(std::vector<StackTableColumn> columns, Style style, QWidget* parent)
    : QWidget(parent)
    , columns_(std::move(columns))
    , style_(style)
    , header_(new QWidget(this))
    , scroll_(new QScrollArea(this))
    , rowsLayout_(new QVBoxLayout) {
    makeCellsLayout(header_, columns_, [this](const StackTableColumn& column) {
        // Built from title, style and width only, so symbols stays false and a symbol column still
        // has a text title. The same maximum width keeps the title above its cells.
        auto* title = new CellLabel({column.title, TextStyle::caption, column.maximumWidth},
                                    {.weight = QFont::DemiBold}, header_);
        title->setText(column.title);
        return title;
    });
    // A framed table's own fill lies under its header; a plain one has no fill, so the header brings its own.
    if (style_ == Style::plain) {
        fillBackground(header_, controlBackgroundColor(this));
    }

    auto* rows = new QWidget;
    auto* rowsBox = new QVBoxLayout(rows);
    rowsBox->setContentsMargins(0, 0, 0, 0);
    rowsBox->setSpacing(0);
    rowsLayout_->setSpacing(0);
    // The rows get a layout of their own, apart from the stretch that holds them at the top, so an
    // index in rowsLayout_ is exactly an index in views_.
    rowsBox->addLayout(rowsLayout_);
    rowsBox->addStretch(1);
    scroll_->setWidget(rows);
    // The rows widget follows the viewport's width; with no horizontal scroll bar, narrow tables
    // elide their cells instead of scrolling sideways.
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->viewport()->setAutoFillBackground(false);
    // Must come after setWidget, which turns autoFillBackground on for the widget it takes. A
    // filled widget would cover the frame's background.
    rows->setAutoFillBackground(false);

    auto* layout = new QVBoxLayout(this);
    // Inside the outline, which is drawn around the children.
    const int inset = style_ == Style::framed ? 1 : 0;
    layout->setContentsMargins(inset, inset, inset, inset);
    layout->setSpacing(0);
    layout->addWidget(header_);
    layout->addWidget(new Divider(this));
    layout->addWidget(scroll_, 1);
}

// Worked example: views A, B, C and new rows C, A, D. C and A are reused, D is made and B is
// dropped, leaving A, C. Position 0 wants C, which is moved to give C, A; position 1 already fits;
// D is inserted at 2.
void StackTable::setRows(const std::vector<StackTableRow>& rows) {
    // The current views by id, in display order, so rows that share an id keep pairing up in order.
    std::unordered_map<std::string, std::deque<StackTableRowView*>> current;
    for (StackTableRowView* view : views_) {
        current[view->row().id].push_back(view);
    }
    std::vector<StackTableRowView*> next;
    next.reserve(rows.size());
    for (const StackTableRow& row : rows) {
        const auto found = current.find(row.id);
        // An emptied queue means the id occurs more often than before: the first row takes the old
        // view and the further one gets a new view.
        if (found == current.end() || found->second.empty()) {
            next.push_back(makeRowView(row));
            continue;
        }
        StackTableRowView* view = found->second.front();
        found->second.pop_front();
        view->apply(row);
        next.push_back(view);
    }
    // What is left in the queues matched no new row. These views go before the ordering below, so
    // that views_ ends up holding just the views of next.
    for (auto& entry : current) {
        for (StackTableRowView* view : entry.second) {
            rowsLayout_->removeWidget(view);
            views_.erase(std::find(views_.begin(), views_.end(), view));
            // Later, not at once: a press on the row may still be on its way out.
            view->hide();
            view->setParent(nullptr);
            view->deleteLater();
        }
    }
    // Before each step, the first `position` entries of views_ already equal those of next. The
    // search can therefore start at `position`, and the insertion index is never past the end.
    for (std::size_t position = 0; position < next.size(); ++position) {
        StackTableRowView* view = next[position];
        if (position < views_.size() && views_[position] == view) {
            continue;
        }
        const auto listed = std::find(views_.begin() + static_cast<std::ptrdiff_t>(position), views_.end(), view);
        if (listed != views_.end()) {
            // Taken out of the layout and the vector together, so that the insertions below use
            // the same index in both.
            rowsLayout_->removeWidget(view);
            views_.erase(listed);
        }
        rowsLayout_->insertWidget(static_cast<int>(position), view);
        views_.insert(views_.begin() + static_cast<std::ptrdiff_t>(position), view);
        view->show();
    }
    // Done for all views, since a row whose record is unchanged may have become last or stopped
    // being last. With three rows, positions 0 and 1 get a divider and 2 does not, as 2 + 1 is not
    // below 3.
    for (std::size_t position = 0; position < views_.size(); ++position) {
        views_[position]->setDividerShown(position + 1 < views_.size());
        views_[position]->setSelected(selectedID_ && views_[position]->row().id == *selectedID_);
    }
}

// Emits nothing, so a rowPressed handler can call it without a loop. An id without a row is kept,
// and setRows highlights that row once it appears; rows sharing the id are all highlighted.
void StackTable::setSelectedID(const std::optional<std::string>& id) {
    selectedID_ = id;
    for (StackTableRowView* view : views_) {
        view->setSelected(selectedID_ && view->row().id == *selectedID_);
    }
}

// Gives the inner content, which carries the name, identifier and value, not the view around it.
// The pointer holds only until setRows drops the row.
QWidget* StackTable::rowWidget(std::size_t position) const {
    return position < views_.size() ? views_[position]->content() : nullptr;
}

bool StackTable::hasDividerBelow(std::size_t position) const {
    return position < views_.size() && views_[position]->hasDivider();
}

void StackTable::paintEvent(QPaintEvent*) {
    if (style_ != Style::framed) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    // The half-pixel inset puts the one-pixel pen on whole pixels: at a width of 100 the edges run
    // at 0.5 and 99.5, so the strokes cover 0 to 1 and 99 to 100.
    outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    painter.fillPath(outline, controlBackgroundColor(this));
    painter.setPen(QPen(separatorColor(this), 1));
    painter.drawPath(outline);
}

// The new view is a child of the scrolled widget but is in neither rowsLayout_ nor views_ until
// setRows inserts it.
StackTableRowView* StackTable::makeRowView(const StackTableRow& row) {
    return new StackTableRowView(
        columns_, row, [this](const std::string& id) { emit rowPressed(toQString(id)); },
        [this](const std::string& id, const QPoint& at) { emit rowContextMenuRequested(toQString(id), at); },
        scroll_->widget());
}

} // namespace pallinor

#include "StackTable.moc"
