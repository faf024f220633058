/*
 * Shows a log of any length by reading it in short timed slices and laying out just the lines in
 * view. Each slice hands more of the owner's text to the document, tests lines against the query
 * and records in rows_ how many wrapped rows each shown line takes. The scroll bar counts those
 * rows; painting and mouse hits go from row to shown line to document line. The text is held by
 * pointer, so the owner must report appends and replacements. Selection ends count shown lines, so
 * a new text or query drops the selection.
 */
#include "app/ui/kit/LogTextView.h"

#include "app/base/Utf8.h"
#include "app/model/TerminalColumns.h"
#include "app/ui/kit/AppearancePalette.h"
#include "app/ui/kit/ThemeColors.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pallinor {

namespace {

constexpr int margin = 4;
// A slice leaves the event loop most of each frame.
constexpr std::int64_t sliceNanoseconds = 8'000'000;
// 1,048,576 bytes: the most new text the document is given between two looks at the clock.
constexpr std::size_t sliceBytes = std::size_t{1} << 20;

// What a span is finally drawn with. paintLine compares these to join neighbouring glyphs that
// come out the same.
struct Format {
    QColor foreground;
    QColor background; // invalid: none
    bool isBold = false;
    bool isItalic = false;
    bool isUnderlined = false;
    bool operator==(const Format&) const = default;
};

// Repaints only when what it draws changes: on a long log an append moves the slider by less than a pixel,
// while a style paints the whole bar (tall gradients, filled on the paint thread pool) on every repaint. The
// range and the value change one after the other, through states never shown, so the look is compared once
// they settle, on the next turn of the event loop.
class SteadyScrollBar final : public QScrollBar {
public:
    SteadyScrollBar()
        : QScrollBar(Qt::Vertical) {
        // Starting a running timer again only postpones it, so a range change and a value change
        // in one turn lead to a single check.
        recheck_.setSingleShot(true);
        recheck_.setInterval(0);
        // A grab() paints too without reaching the window, so the look last asked for must match as well.
        connect(&recheck_, &QTimer::timeout, this, [this] {
            const Look now = look();
            if (now != painted_ || now != requested_) {
                requested_ = now;
                update();
            }
        });
    }

protected:
    void sliderChange(SliderChange change) override {
        const bool moves = change == SliderRangeChange || change == SliderValueChange;
        // Transient bars keep Qt's own handling, because the style shows and fades them as they
        // change. Other kinds of change, such as a new step size, go to the base class too.
        if (moves && !style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, this)) {
            recheck_.start();
            return;
        }
        QScrollBar::sliderChange(change);
    }

    void paintEvent(QPaintEvent* event) override {
        painted_ = look();
        QScrollBar::paintEvent(event);
    }

private:
    // The slider is held in whole pixels, so a move of less than a pixel compares equal. The end
    // flags are kept as well, since a style can draw the arrow buttons differently at either end.
    struct Look {
        QRect slider;
        bool atMinimum = false;
        bool atMaximum = false;
        bool operator==(const Look&) const = default;
    };

    Look look() const {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
                value() == minimum(), value() == maximum()};
    }

    QTimer recheck_;
    std::optional<Look> painted_;
    std::optional<Look> requested_;
};

// What decides the format of a glyph.
struct GlyphLook {
    // The largest index stands for no colour. paintLine stores an index only after checking it
    // against the number of colours.
    static constexpr std::uint32_t noExtraColor = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t style;
    std::uint32_t extraColor = noExtraColor; // an index of the owner's colours
    bool isMarked = false;
    bool isSelected = false;
    bool operator==(const GlyphLook&) const = default;
};

} // namespace

// One character of a line, placed in three measures at once: bytes of text, terminal columns and
// UTF-16 units of the painted string. They differ as soon as a line holds a tab, a wide character
// or anything outside ASCII.
struct LogTextView::Glyph {
    std::size_t byte;     // in the line's shown text
    std::size_t absolute; // in the whole text
    std::uint32_t column;
    std::uint32_t width;
    int from; // in the painted QString
    int length;
    std::uint32_t style;
};

LogTextView::LogTextView(QWidget* parent)
    : QAbstractScrollArea(parent) {
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setVerticalScrollBar(new SteadyScrollBar);
    // paintEvent fills the whole viewport, so Qt need not fill it first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    // No delay and one shot: runSlice starts the timer again while work is left, and input and
    // painting get their turn between slices.
    sliceTimer_.setSingleShot(true);
    sliceTimer_.setInterval(0);
    connect(&sliceTimer_, &QTimer::timeout, this, [this] { runSlice(); });
    // Painting reads the scroll value directly, so a repaint is all that scrolling needs.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), [this] { viewport()->update(); });
}

std::string_view LogTextView::text() const {
    return text_ ? std::string_view(*text_) : std::string_view();
}

// The string is not copied: it must stay alive while the view uses it. Null counts as an empty
// text. The document is made anew because its mode is given at construction.
void LogTextView::setText(const std::string* text, LogDocument::Mode mode) {
    text_ = text;
    document_ = LogDocument(mode);
    restart();
}

// For a change to bytes already read, under the same pointer. The document's line ranges refer to
// the old bytes, so reading starts again from the first one.
void LogTextView::textReplaced() {
    document_.reset();
    restart();
}

// Line numbers, rows and selection all refer to the text just left behind, so they are dropped
// together. The first slice runs here rather than from the timer, so a text that fits into one
// slice is ready when this returns.
void LogTextView::restart() {
    given_ = 0;
    shownLines_.clear();
    rows_.clear();
    testedLines_ = 0;
    anchor_.reset();
    runSlice();
}

void LogTextView::textAppended() {
    // A slice still to come takes the text's size afresh and finds the new bytes itself; an idle
    // view has to be started.
    if (!isBusy()) {
        runSlice();
    }
}

void LogTextView::setQuery(std::string_view query, std::string locale, QueryUse use) {
    matcher_.emplace(query, std::move(locale));
    queryUse_ = use;
    shownLines_.clear();
    rows_.clear();
    testedLines_ = 0;
    anchor_.reset();
    runSlice();
}

void LogTextView::setMatchColors(QColor background, QColor foreground) {
    matchBackground_ = background;
    matchForeground_ = foreground;
    viewport()->update();
}

void LogTextView::setExtraRuns(std::vector<ExtraRun> runs) {
    extraRuns_.assign(runs.begin(), runs.end());
    viewport()->update();
}

void LogTextView::replaceExtraRunsFrom(std::size_t byte, std::span<const ExtraRun> runs) {
    // The binary search needs the runs in ascending order of begin. With runs beginning at 0, 10
    // and 20 and byte 10, the first stays and the other two go; a run that begins earlier stays
    // whole even if it reaches past byte.
    const auto kept = std::lower_bound(extraRuns_.begin(), extraRuns_.end(), byte,
                                       [](const ExtraRun& run, std::size_t at) { return run.begin < at; });
    extraRuns_.erase(kept, extraRuns_.end());
    extraRuns_.insert(extraRuns_.end(), runs.begin(), runs.end());
    viewport()->update();
}

void LogTextView::setExtraRunColors(std::vector<QColor> colors) {
    extraRunColors_ = std::move(colors);
    viewport()->update();
}

void LogTextView::setPlaceholderText(const QString& text) {
    // Its owner sets it again at every change of what it shows, most often to the same text.
    if (text == placeholder_) {
        return;
    }
    placeholder_ = text;
    viewport()->update();
}

void LogTextView::setColorScheme(ColorScheme scheme) {
    setPalette(appearancePalette(scheme));
    viewport()->update();
}

void LogTextView::scrollToBottom() {
    // During reading the maximum still grows, so the wish is remembered and runSlice moves the bar
    // down again after each slice.
    keepAtBottom_ = isBusy();
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void LogTextView::scrollToTop() {
    // Without this the next slice would pull the view back to the bottom.
    keepAtBottom_ = false;
    verticalScrollBar()->setValue(0);
}

// True as well when all rows fit, since the range is then 0 to 0.
bool LogTextView::isAtBottom() const {
    return verticalScrollBar()->value() == verticalScrollBar()->maximum();
}

// Decides how shown lines are numbered: when true, through shownLines_; when false, a shown line's
// number is its document line's number and shownLines_ stays empty.
bool LogTextView::filters() const {
    return matcher_ && !matcher_->isEmpty() && queryUse_ == QueryUse::filterAndMark;
}

void LogTextView::runSlice() {
    const bool done = readAndFilter(sliceNanoseconds);
    // The range comes first, because setValue() is held to it and would stop at the old bottom.
    // keepAtBottom_ is dropped after the last slice has used it.
    updateScrollRange();
    if (keepAtBottom_) {
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    }
    if (done) {
        sliceTimer_.stop();
        keepAtBottom_ = false;
    } else {
        sliceTimer_.start();
    }
    viewport()->update();
}

// The open last line changes as the text grows, so it is taken back before each read and tested again.
void LogTextView::untestOpenLine() {
    // There is nothing to take back before the first line is tested, or while the last line is
    // still waiting for its test.
    if (testedLines_ == 0 || testedLines_ != document_.lineCount()) {
        return;
    }
    --testedLines_;
    if (!filters()) {
        rows_.pop();
    } else if (!shownLines_.empty() && shownLines_.back() == testedLines_) {
        shownLines_.pop_back();
        rows_.pop();
    }
}

// Takes turns between testing the lines the document has and handing it more text. Returns true
// when both are used up and false when time ran out. Progress is kept in testedLines_ and given_,
// so the next call goes on from there, and the clock is read after some work, so even a tiny
// budget moves forward.
bool LogTextView::readAndFilter(std::int64_t budgetNanoseconds) {
    QElapsedTimer clock;
    clock.start();
    const std::string_view whole = text();
    const bool filtering = filters();
    while (true) {
        while (testedLines_ < document_.lineCount()) {
            const std::size_t line = testedLines_++;
            bool shown = true;
            if (filtering) {
                document_.shownText(whole, line, lineBuffer_);
                shown = matcher_->matches(lineBuffer_);
                if (shown) {
                    shownLines_.push_back(static_cast<std::uint32_t>(line));
                }
            }
            if (shown) {
                rows_.push(rowsOf(line));
            }
            // The mask keeps the low ten bits, so the clock is read once in 1024 lines.
            if ((testedLines_ & 0x3FF) == 0 && clock.nsecsElapsed() > budgetNanoseconds) {
                return false;
            }
        }
        if (given_ >= whole.size()) {
            return true;
        }
        // Must come before extend(): once more lines exist, the open line is no longer the last
        // and would keep its outdated result.
        untestOpenLine();
        given_ = std::min(whole.size(), given_ + sliceBytes);
        // The document is given the whole beginning of the text, not just the new piece: for 2.5
        // MiB the calls get 1, 2 and then 2.5 MiB.
        document_.extend(whole.substr(0, given_));
        if (clock.nsecsElapsed() > budgetNanoseconds) {
            return false;
        }
    }
}

std::uint32_t LogTextView::rowsOf(std::size_t line) const {
    const std::uint32_t columns = document_.line(line).columns;
    // Rounds up: at 80 columns per row, 160 columns take 2 rows and 161 take 3. A line without
    // columns still takes one.
    return std::max<std::uint32_t>(1, (columns + columnsPerRow_ - 1) / columnsPerRow_);
}

void LogTextView::rebuildRows() {
    // Held to at least 1, since rowsOf and paintLine divide by it. A viewport 648 pixels wide with
    // 8 pixel cells gives (648 - 8) / 8 = 80.
    columnsPerRow_ =
        static_cast<std::uint32_t>(std::max(1.0, std::floor((viewport()->width() - 2 * margin) / cellWidth())));
    const std::size_t count = rows_.size();
    rows_.clear();
    // The width has no say in which lines are shown, so the filter's result is kept and only the
    // row counts are worked out again.
    for (std::size_t shown = 0; shown < count; ++shown) {
        rows_.push(rowsOf(documentLine(shown)));
    }
    updateScrollRange();
}

void LogTextView::updateScrollRange() {
    const int total = static_cast<int>(rows_.total());
    const int visible = std::max(1, (viewport()->height() - 2 * margin) / lineHeight());
    verticalScrollBar()->setPageStep(visible);
    verticalScrollBar()->setSingleStep(1);
    // The bar counts wrapped rows: 100 rows with 30 visible give 0 to 70, and at 70 the last row
    // stands at the bottom.
    verticalScrollBar()->setRange(0, std::max(0, total - visible));
}

std::size_t LogTextView::documentLine(std::size_t shown) const {
    return filters() ? shownLines_[shown] : shown;
}

double LogTextView::cellWidth() const {
    // One character's advance stands for all columns, which relies on a fixed-pitch font such as
    // the one set in the constructor.
    return QFontMetricsF(font()).horizontalAdvance(QLatin1Char('M'));
}

int LogTextView::lineHeight() const {
    return std::max(1, QFontMetrics(font()).lineSpacing());
}

bool LogTextView::showsPlaceholder() const {
    // Waits until reading is done, so the placeholder does not flash up before the first lines
    // arrive. A single shown line without any style run counts as empty too.
    if (isBusy()) {
        return false;
    }
    return rows_.empty() || (rows_.size() == 1 && document_.line(documentLine(0)).runs.empty());
}

QString LogTextView::shownLineText(std::size_t shown) const {
    // lineBuffer_ is scratch space shared by the const methods; what it holds lasts until the next
    // call that fills it.
    document_.shownText(text(), documentLine(shown), lineBuffer_);
    return QString::fromUtf8(lineBuffer_.data(), static_cast<qsizetype>(lineBuffer_.size()));
}

std::vector<std::pair<std::size_t, std::size_t>> LogTextView::matchRanges(std::size_t shown) const {
    // Asks for a query, not for filters(), so matches are marked even where the query hides no
    // lines. The ranges count bytes of the shown text, as Glyph::byte does.
    if (!matcher_ || matcher_->isEmpty()) {
        return {};
    }
    document_.shownText(text(), documentLine(shown), lineBuffer_);
    return matcher_->matchRanges(lineBuffer_);
}

// Makes one glyph per character, and the string to draw. byte counts shown bytes alone, while
// absolute also counts those between the runs: in a line beginning at 100 with runs (0, length 5)
// and (9, length 3), the second run's first glyph has byte 5 and absolute 109.
std::vector<LogTextView::Glyph> LogTextView::layOut(std::size_t shown, QString& painted) const {
    std::vector<Glyph> glyphs;
    painted.clear();
    const std::string_view whole = text();
    const LogDocument::LineRange range = document_.line(documentLine(shown));
    // At most one glyph and, but for tabs, one UTF-16 unit per byte shown.
    std::size_t shownBytes = 0;
    for (const LogDocument::StyleRun& run : range.runs) {
        shownBytes += run.length;
    }
    glyphs.reserve(shownBytes);
    painted.reserve(static_cast<qsizetype>(shownBytes));
    std::size_t byte = 0;
    std::uint32_t column = 0;
    for (const LogDocument::StyleRun& run : range.runs) {
        const std::string_view bytes = whole.substr(range.begin + run.begin, run.length);
        std::size_t at = 0;
        while (at < bytes.size()) {
            const auto lead = static_cast<unsigned char>(bytes[at]);
            if (lead >= 0x20 && lead < 0x7F) {
                // Printable ASCII, most of any log: one byte, one UTF-16 unit, one column.
                glyphs.push_back({byte + at, range.begin + run.begin + at, column, 1, static_cast<int>(painted.size()),
                                  1, run.style});
                painted.append(QLatin1Char(static_cast<char>(lead)));
                ++column;
                ++at;
                continue;
            }
            const Utf8Character c = utf8CharacterAt(bytes, at);
            const std::uint32_t next = columnAfter(c.point, column);
            const int from = static_cast<int>(painted.size());
            if (c.point == U'\t') {
                // A tab is painted as the spaces it spans: going from column 5 to 8 gives three.
                painted.append(QString(static_cast<qsizetype>(next - column), QLatin1Char(' ')));
            } else if (next > column || c.point >= 0x300) {
                // A zero-width character past the controls is a mark joining the character before it.
                if (c.point < 0x10000) {
                    painted.append(QChar(static_cast<char16_t>(c.point)));
                } else {
                    painted.append(QChar::highSurrogate(c.point));
                    painted.append(QChar::lowSurrogate(c.point));
                }
            }
            // A character below U+0300 that takes no column adds nothing to the string but still
            // gets a glyph, so its bytes keep their place for marks and selection.
            glyphs.push_back({byte + at, range.begin + run.begin + at, column, next - column, from,
                              static_cast<int>(painted.size()) - from, run.style});
            column = next;
            at += c.length;
        }
        byte += bytes.size();
    }
    return glyphs;
}

void LogTextView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().color(QPalette::Base));
    painter.setFont(font());
    const QFontMetricsF fontMetrics(font());
    const PaintMetrics metrics{cellWidth(),
                               lineHeight(),
                               fontMetrics.ascent(),
                               palette().color(QPalette::Text),
                               palette().color(QPalette::Highlight),
                               palette().color(QPalette::HighlightedText)};
    // The font as the viewport's screen resolves it, as drawText() would use it.
    cellGlyphs_.use(QRawFont::fromFont(QFont(font(), viewport())), metrics.cellWidth);
    if (showsPlaceholder()) {
        painter.setPen(metrics.text);
        painter.drawText(QPointF(margin, margin + metrics.ascent), placeholder_);
        return;
    }
    // While reading is under way there can be no rows and no placeholder either; the lookups below
    // need a line.
    if (rows_.empty()) {
        return;
    }
    const auto firstRow = static_cast<std::uint32_t>(verticalScrollBar()->value());
    std::size_t shown = rows_.lineAt(firstRow);
    // The first visible row may lie inside a wrapped line, whose top is then above the viewport: a
    // line beginning at row 10, with firstRow 12 and rows of 16 pixels, gets 4 - 32 = -28.
    double top = margin - static_cast<double>(firstRow - rows_.begin(shown)) * metrics.lineHeight;
    while (shown < rows_.size() && top < viewport()->height()) {
        paintLine(painter, metrics, shown, top);
        const std::uint32_t rows = rows_.end(shown) - rows_.begin(shown);
        top += static_cast<double>(rows) * metrics.lineHeight;
        ++shown;
    }
}

void LogTextView::paintLine(QPainter& painter, const PaintMetrics& metrics, std::size_t shown, double top) const {
    QString painted;
    const std::vector<Glyph> glyphs = layOut(shown, painted);
    const auto marks = matchRanges(shown);
    const QColor& text = metrics.text;
    const double cell = metrics.cellWidth;
    const int height = metrics.lineHeight;
    const double ascent = metrics.ascent;
    // The cursor may lie before the anchor when the user drags backwards, so the two are put in
    // order first.
    const std::optional<std::pair<Position, Position>> selection =
        anchor_ ? std::optional(std::minmax(*anchor_, cursor_)) : std::nullopt;

    // One pass gives each glyph what decides its format: the line's style, then the owner's runs, the marks, the
    // selection. Comparing these is cheap; the colours are made once per span drawn.
    std::vector<GlyphLook> looks;
    looks.reserve(glyphs.size());
    // Needs runs that ascend without overlapping. From the first run ending after the line's
    // start, extra and mark only move forward, as the glyphs do, so each list is walked once per
    // line.
    auto extra = std::lower_bound(extraRuns_.begin(), extraRuns_.end(), glyphs.empty() ? 0 : glyphs.front().absolute,
                                  [](const ExtraRun& run, std::size_t at) { return run.end <= at; });
    auto mark = marks.begin();
    for (const Glyph& glyph : glyphs) {
        GlyphLook look{glyph.style};
        while (extra != extraRuns_.end() && extra->end <= glyph.absolute) {
            ++extra;
        }
        // A run whose colour index is out of range is left in the line's own colour. This keeps
        // formatOf's lookup in bounds even when runs and colours are set one after the other.
        if (extra != extraRuns_.end() && extra->begin <= glyph.absolute && extra->color < extraRunColors_.size()) {
            look.extraColor = extra->color;
        }
        while (mark != marks.end() && mark->second <= glyph.byte) {
            ++mark;
        }
        // Ranges leave out their end: (3, 6) marks bytes 3, 4 and 5.
        look.isMarked = mark != marks.end() && mark->first <= glyph.byte;
        look.isSelected = selection && selection->first <= Position{shown, glyph.byte} &&
                          Position{shown, glyph.byte} < selection->second;
        looks.push_back(look);
    }
    const QColor& highlightText = metrics.highlightedText;
    const QColor& highlight = metrics.highlight;
    // Later steps override earlier ones: selection over mark, mark over the owner's colour, that
    // over the line's style. Bold, italic and underline come through from the style.
    const auto formatOf = [&](const GlyphLook& look) {
        const ANSIText::Style& style = document_.style(look.style);
        Format format{style.foreground ? toQColor(style.foreground->srgb()) : text,
                      style.background ? toQColor(style.background->srgb()) : QColor(), style.isBold, style.isItalic,
                      style.isUnderlined};
        if (look.extraColor != GlyphLook::noExtraColor) {
            format.foreground = extraRunColors_[look.extraColor];
        }
        if (look.isMarked) {
            format.foreground = matchForeground_;
            format.background = matchBackground_;
        }
        if (look.isSelected) {
            format.foreground = highlightText;
            format.background = highlight;
        }
        return format;
    };

    std::size_t i = 0;
    while (i < glyphs.size()) {
        const Format format = formatOf(looks[i]);
        const std::uint32_t row = glyphs[i].column / columnsPerRow_;
        // Columns only grow along a line, so the row ends at the first glyph from this column on.
        const std::uint32_t rowEnd = (row + 1) * columnsPerRow_;
        std::size_t j = i + 1;
        // Different looks can still give one format (two styles of one colour): those are drawn together too.
        while (j < glyphs.size() && glyphs[j].column < rowEnd &&
               (looks[j] == looks[i] || formatOf(looks[j]) == format)) {
            ++j;
        }
        // At 80 columns per row, column 170 is drawn in row 2 at cell 10.
        const double x = margin + (glyphs[i].column % columnsPerRow_) * cell;
        const double y = top + row * height;
        const std::uint32_t columns = glyphs[j - 1].column + glyphs[j - 1].width - glyphs[i].column;
        if (format.background.isValid()) {
            painter.fillRect(QRectF(x, y, columns * cell, height), format.background);
        }
        // The last condition puts the plain font back after a styled span; a run of plain spans
        // sets no font at all.
        if (format.isBold || format.isItalic || format.isUnderlined || painter.font() != font()) {
            QFont styled = font();
            styled.setBold(format.isBold);
            styled.setItalic(format.isItalic);
            styled.setUnderline(format.isUnderlined);
            painter.setFont(styled);
        }
        painter.setPen(format.foreground);
        const QStringView piece =
            QStringView(painted).mid(glyphs[i].from, glyphs[j - 1].from + glyphs[j - 1].length - glyphs[i].from);
        // cellGlyphs_ was set up with the plain font, so styled spans go through drawText(), as
        // does a piece that drawOnGrid turns down.
        const bool plain = !format.isBold && !format.isItalic && !format.isUnderlined;
        if (!plain || !drawOnGrid(painter, piece, QPointF(x, y + ascent))) {
            painter.drawText(QPointF(x, y + ascent), piece.toString());
        }
        i = j;
    }
}

// Printable ASCII in a font whose glyphs are all one cell wide is placed on the cells directly, where the text
// engine would put it too: shaping a line each time it is painted costs more than the rest of its painting.
bool LogTextView::drawOnGrid(QPainter& painter, QStringView piece, QPointF origin) const {
    QList<quint32> indexes;
    QList<QPointF> positions;
    indexes.reserve(piece.size());
    positions.reserve(piece.size());
    // Nothing has been drawn yet at this point, so the caller can safely draw the whole piece
    // another way.
    if (!cellGlyphs_.appendRun(piece, indexes, positions)) {
        return false;
    }
    if (!indexes.isEmpty()) {
        QGlyphRun run;
        run.setRawFont(cellGlyphs_.font());
        run.setGlyphIndexes(indexes);
        run.setPositions(positions);
        painter.drawGlyphRun(origin, run);
    }
    return true;
}

// The way back from painting: pixel to row, to shown line, to column, to byte. Points outside the
// text are held to the nearest row and line, so a drag past an edge still gives a position.
std::optional<LogTextView::Position> LogTextView::positionAt(QPoint point) const {
    if (rows_.empty()) {
        return std::nullopt;
    }
    const int y = std::max(0, point.y() - margin);
    const auto row = static_cast<std::uint32_t>(verticalScrollBar()->value() + y / lineHeight());
    const std::size_t shown = std::min(rows_.size() - 1, rows_.lineAt(row));
    const std::uint32_t rowsBefore = rows_.begin(shown);
    // The inner min stops the unsigned subtraction from wrapping below zero; the outer one keeps a
    // point below the text in the line's last row.
    const auto rowInLine = std::min(row - std::min(row, rowsBefore), rows_.end(shown) - rowsBefore - 1);
    const double x = std::max(0, point.x() - margin) / cellWidth();
    // x is held to the row's width, so a point far to the right does not run into later rows. In
    // row 1 at 80 columns, x = 3.2 gives column 83.2.
    const double column = rowInLine * double(columnsPerRow_) + std::min(x, double(columnsPerRow_));
    QString painted;
    const std::vector<Glyph> glyphs = layOut(shown, painted);
    for (const Glyph& glyph : glyphs) {
        // A point in a glyph's left half falls before it: for one column wide at 5, 5.4 gives this
        // glyph and 5.6 goes on to the next.
        if (column < glyph.column + glyph.width / 2.0 || (glyph.width == 0 && column < glyph.column)) {
            return Position{shown, glyph.byte};
        }
    }
    document_.shownText(text(), documentLine(shown), lineBuffer_);
    return Position{shown, lineBuffer_.size()};
}

QString LogTextView::selectedText() const {
    if (!anchor_) {
        return {};
    }
    const auto [start, end] = std::minmax(*anchor_, cursor_);
    std::string selected;
    // Both ends are checked against the present rows and line lengths, since the open last line
    // may have changed after they were set.
    for (std::size_t shown = start.shown; shown <= end.shown && shown < rows_.size(); ++shown) {
        document_.shownText(text(), documentLine(shown), lineBuffer_);
        const std::size_t from = shown == start.shown ? std::min(start.byte, lineBuffer_.size()) : 0;
        const std::size_t to = shown == end.shown ? std::min(end.byte, lineBuffer_.size()) : lineBuffer_.size();
        // Line breaks go between shown lines, not where a line wraps, and lines hidden by the
        // filter are left out.
        if (shown != start.shown) {
            selected += '\n';
        }
        selected.append(lineBuffer_, from, to - std::min(from, to));
    }
    return QString::fromUtf8(selected.data(), static_cast<qsizetype>(selected.size()));
}

void LogTextView::selectAll() {
    if (rows_.empty()) {
        return;
    }
    // Covers the lines shown so far; the end is a fixed position and does not follow lines added
    // later.
    anchor_ = Position{0, 0};
    document_.shownText(text(), documentLine(rows_.size() - 1), lineBuffer_);
    cursor_ = Position{rows_.size() - 1, lineBuffer_.size()};
    viewport()->update();
}

void LogTextView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    // Anchor and cursor at one place select nothing, so a plain click clears the selection.
    anchor_ = positionAt(event->position().toPoint());
    if (anchor_) {
        cursor_ = *anchor_;
    }
    viewport()->update();
}

void LogTextView::mouseMoveEvent(QMouseEvent* event) {
    // A drag moves the cursor end alone. Without an anchor, as when the press found no rows, there
    // is nothing to extend.
    if (!(event->buttons() & Qt::LeftButton) || !anchor_) {
        return;
    }
    if (const auto position = positionAt(event->position().toPoint())) {
        cursor_ = *position;
        viewport()->update();
    }
}

void LogTextView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        QApplication::clipboard()->setText(selectedText());
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    // The base class scrolls for the arrow and page keys.
    QAbstractScrollArea::keyPressEvent(event);
}

void LogTextView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Width decides how lines wrap and height how many rows are visible; rebuildRows brings both
    // up to date.
    rebuildRows();
}

void LogTextView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    // A font changes the cell width and the line height, so wrapping and scroll range are worked
    // out again.
    if (event->type() == QEvent::FontChange) {
        rebuildRows();
    }
}

} // namespace pallinor
