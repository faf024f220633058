// LogTextView: the one view of long, growing texts (logs, command output). It indexes a UTF-8 text it does
// not own into a LogDocument and paints only the visible lines, monospaced, each line made a QString only
// while painted; lines wrap at the column edge. A query filters the lines (or only marks them) through the
// one TextMatcher, and the matches take the match colours over every other colour. Indexing a replaced text
// and filtering run in slices of a few milliseconds per event-loop turn, so a long log never stalls the
// window; appends are read at once. Selection by character, copied as plain text. Main thread only; the text
// must outlive the view or the next setText().
//   auto* view = new LogTextView(parent);
//   view->setText(&state.logsOutput(), LogDocument::Mode::ansi);
//   connect(&state, &AppState::logsOutputAppended, view, [view] { view->textAppended(); });
#pragma once

#include "app/model/ColorScheme.h"
#include "app/model/LogDocument.h"
#include "app/ui/kit/CellGlyphTable.h"
#include "app/ui/kit/ShownRows.h"
#include "app/ui/text/TextMatcher.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pallinor {

class LogTextView : public QAbstractScrollArea {
    Q_OBJECT

public:
    // A colour its owner gives to the bytes [begin, end) of the text, under the matches: the index of one of
    // setExtraRunColors(), so a change of colours repaints without new runs.
    struct ExtraRun {
        std::size_t begin;
        std::size_t end;
        std::uint32_t color;
        bool operator==(const ExtraRun&) const = default;
    };
    enum class QueryUse { filterAndMark, markOnly };

    explicit LogTextView(QWidget* parent = nullptr);

    // Shows `text` (null: nothing), read from its start.
    void setText(const std::string* text, LogDocument::Mode mode);
    // The text grew in place.
    void textAppended();
    // The text changed other than by growing.
    void textReplaced();

    void setQuery(std::string_view query, std::string locale, QueryUse use);
    void setMatchColors(QColor background, QColor foreground);
    // Sorted by begin, not overlapping.
    void setExtraRuns(std::vector<ExtraRun> runs);
    // Drops the runs that begin at `byte` or later and adds `runs`, which begin there or later, for a text that
    // grew: only its new part is coloured.
    void replaceExtraRunsFrom(std::size_t byte, std::span<const ExtraRun> runs);
    const std::deque<ExtraRun>& extraRuns() const { return extraRuns_; }
    // A run's colour; an index past the end leaves the text its own colour.
    void setExtraRunColors(std::vector<QColor> colors);
    void setPlaceholderText(const QString& text);
    void setColorScheme(ColorScheme scheme);
    // Scrolls to the bottom now and again whenever a slice still being read moves it.
    void scrollToBottom();
    void scrollToTop();
    bool isAtBottom() const;

    // Whether indexing or filtering is still running in slices.
    bool isBusy() const { return sliceTimer_.isActive(); }
    bool showsPlaceholder() const;
    const QString& placeholderText() const { return placeholder_; }
    std::size_t shownLineCount() const { return rows_.size(); }
    // The shown text of a shown line, without escape sequences.
    QString shownLineText(std::size_t shown) const;
    // The shown byte ranges of a shown line that match the query.
    std::vector<std::pair<std::size_t, std::size_t>> matchRanges(std::size_t shown) const;
    QString selectedText() const;
    void selectAll();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Position {
        std::size_t shown = 0; // the shown line
        std::size_t byte = 0;  // in its shown text
        auto operator<=>(const Position&) const = default;
    };
    struct Glyph;
    // What every line of one paint is drawn with, taken from the font and palette once.
    struct PaintMetrics {
        double cellWidth;
        int lineHeight;
        double ascent;
        QColor text;
        QColor highlight;
        QColor highlightedText;
    };

    std::string_view text() const;
    bool filters() const;
    void restart();
    void runSlice();
    bool readAndFilter(std::int64_t budgetNanoseconds);
    void untestOpenLine();
    std::uint32_t rowsOf(std::size_t line) const;
    void rebuildRows();
    void updateScrollRange();
    std::size_t documentLine(std::size_t shown) const;
    std::vector<Glyph> layOut(std::size_t shown, QString& painted) const;
    void paintLine(QPainter& painter, const PaintMetrics& metrics, std::size_t shown, double top) const;
    // Whether `piece` could be drawn cell by cell from `origin` (its baseline), and was.
    bool drawOnGrid(QPainter& painter, QStringView piece, QPointF origin) const;
    std::optional<Position> positionAt(QPoint point) const;
    double cellWidth() const;
    int lineHeight() const;

    const std::string* text_ = nullptr;
    LogDocument document_;
    std::optional<TextMatcher> matcher_;
    QueryUse queryUse_ = QueryUse::filterAndMark;
    // The document lines shown, when the query filters; else every line is.
    std::vector<std::uint32_t> shownLines_;
    // The rows of each shown line.
    ShownRows rows_;
    std::size_t testedLines_ = 0;
    // The bytes of the text handed to the document so far.
    std::size_t given_ = 0;
    std::uint32_t columnsPerRow_ = 80;
    // A deque, so a long follow adds its runs without ever copying the ones before.
    std::deque<ExtraRun> extraRuns_;
    std::vector<QColor> extraRunColors_;
    QColor matchBackground_ = Qt::yellow;
    QColor matchForeground_ = Qt::black;
    QString placeholder_;
    QTimer sliceTimer_;
    bool keepAtBottom_ = false;
    std::optional<Position> anchor_;
    Position cursor_;
    mutable std::string lineBuffer_;
    // The view's font without fallbacks, for the text drawn on the cells; its font is taken anew at each paint.
    CellGlyphTable cellGlyphs_;
};

} // namespace pallinor
