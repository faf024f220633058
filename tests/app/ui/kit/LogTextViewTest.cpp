// The one view of long texts: filtering a growing text, wrapping, slices, selection and the placeholder.
#include "app/ui/kit/LogTextView.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace pallinor {
namespace {

// Runs the log view on strings that the tests own: setText takes a pointer, the test then changes
// the string in place and reports it with textAppended or textReplaced. The string has to outlive
// the view, so each test declares it first. Reading may stretch over several turns of the event
// loop, which is why some cases wait until isBusy() is false. The checks cover the lines left by
// the filter, match ranges, selected text, and the drawn pixels of text and scroll bar.
std::vector<QString> shownLines(const LogTextView& view) {
    std::vector<QString> lines;
    for (std::size_t i = 0; i < view.shownLineCount(); ++i) {
        lines.push_back(view.shownLineText(i));
    }
    return lines;
}

TEST(LogTextViewTest, AFilteredLineCutByAnAppendIsTestedAgainWhenItGrows) {
    // The last line has no line break yet and ends in "er", so it does not match until the append
    // completes it to "third error".
    std::string text = "\x1b[31mfirst error\x1b[0m\nsecond line\nthird er";
    LogTextView view;
    view.setText(&text, LogDocument::Mode::ansi);
    // The query is in capitals and the text is not, so the match ignores case.
    view.setQuery("ERROR", "en-US", LogTextView::QueryUse::filterAndMark);
    EXPECT_EQ(shownLines(view), std::vector<QString>{"first error"});
    text += "ror\nfourth";
    view.textAppended();
    EXPECT_EQ(shownLines(view), (std::vector<QString>{"first error", "third error"}));
    // The index counts shown lines, so 1 is "third error" although it is the third line of the
    // text. "error" starts after six characters and ends before 11.
    EXPECT_EQ(view.matchRanges(1), (std::vector<std::pair<std::size_t, std::size_t>>{{6, 11}}));
    view.setQuery("", "en-US", LogTextView::QueryUse::filterAndMark);
    // An empty query lifts the filter, and all four lines return.
    EXPECT_EQ(view.shownLineCount(), 4u);
}

TEST(LogTextViewTest, MarkingOnlyKeepsEveryLine) {
    std::string text = "a\nb a\nc";
    LogTextView view;
    view.setText(&text, LogDocument::Mode::plain);
    view.setQuery("a", "en-US", LogTextView::QueryUse::markOnly);
    EXPECT_EQ(view.shownLineCount(), 3u);
    // In "b a" the match is the character at 2; the end, 3, is not part of it.
    EXPECT_EQ(view.matchRanges(1), (std::vector<std::pair<std::size_t, std::size_t>>{{2, 3}}));
}

TEST(LogTextViewTest, TheEmptyResultShowsThePlaceholder) {
    std::string text;
    LogTextView view;
    view.setPlaceholderText("Nothing");
    // Reading is sliced by time, so on a busy machine even a short text can take another turn of the loop.
    const auto settled = [&view] { return QTest::qWaitFor([&view] { return !view.isBusy(); }, 5000); };
    view.setText(&text, LogDocument::Mode::ansi);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(view.showsPlaceholder());
    text = "\x1b[32m";
    view.textReplaced();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(view.showsPlaceholder()) << "a line of colour codes alone shows nothing";
    text = "x\n";
    view.textReplaced();
    ASSERT_TRUE(settled());
    EXPECT_FALSE(view.showsPlaceholder());
    // The text still holds "x", but no line passes the filter, and that counts as empty too.
    view.setQuery("y", "en-US", LogTextView::QueryUse::filterAndMark);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(view.showsPlaceholder());
}

// A text far longer than one slice is read over several event-loop turns and ends complete.
TEST(LogTextViewTest, ALongReplacedTextIsReadInSlicesToTheEnd) {
    std::string text;
    for (int i = 0; i < 300000; ++i) {
        text += "\x1b[36mline " + std::to_string(i) + "\x1b[0m with some padding text to make it long\n";
    }
    LogTextView view;
    view.resize(400, 300);
    view.show();
    view.setText(&text, LogDocument::Mode::ansi);
    // Called while the text is still being read, so the view has to remember the wish as lines
    // keep arriving.
    view.scrollToBottom();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.isBusy(); }, 20000));
    // Each of the 300000 lines ends in a line break, and the empty line after the last one counts
    // as well.
    EXPECT_EQ(view.shownLineCount(), 300001u);
    EXPECT_EQ(view.shownLineText(299999), "line 299999 with some padding text to make it long");
    EXPECT_TRUE(view.isAtBottom()) << "the bottom asked for while reading is kept to the end";
}

// The scroll bar skips repaints that would draw the same bar; one whose slider moved reaches the window.
TEST(LogTextViewTest, TheWindowShowsTheScrollBarsSliderWhereItMoved) {
    std::string text;
    LogTextView view;
    view.resize(300, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.setText(&text, LogDocument::Mode::plain);
    QScrollBar* bar = view.verticalScrollBar();
    // Compares what the screen shows with a fresh drawing of the bar. Both images are brought to
    // one format, since QImage never treats images of different formats as equal.
    const auto showsTheBar = [&] {
        const QPoint at = bar->mapTo(&view, QPoint(0, 0));
        const QImage shown = view.screen()
                                 ->grabWindow(view.winId(), at.x(), at.y(), bar->width(), bar->height())
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32);
        return shown == bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    // More lines make the slider smaller, so each step must change the drawn bar.
    for (const int lines : {40, 400, 4000}) {
        while (view.shownLineCount() < static_cast<std::size_t>(lines)) {
            text += "a line\n";
            view.textAppended();
        }
        view.scrollToBottom();
        // Painting happens later in the event loop, so the comparison is repeated until it holds
        // or the time is up.
        EXPECT_TRUE(QTest::qWaitFor(showsTheBar, 5000)) << lines << " lines";
    }
    view.verticalScrollBar()->setValue(0);
    EXPECT_TRUE(QTest::qWaitFor(showsTheBar, 5000)) << "at the top";
}

// Printable ASCII is placed on the cells by the view itself, spaces left out; it must land on the very pixels the
// text engine gives the same lines.
TEST(LogTextViewTest, TextPlacedOnTheCellsLandsWhereTheTextEngineDrawsIt) {
    // The lines have runs of spaces at the start, in the middle and at the end, and one is a lone
    // space.
    const std::vector<QString> lines{"make all -j3 ~{|}  done", "#12 flush 00000123: src/module_1.cpp ... ok",
                                     "   three spaces, then two at the end  ", " "};
    std::string text;
    for (const QString& line : lines) {
        text += line.toStdString() + "\n";
    }
    LogTextView view;
    view.resize(500, 200);
    view.show();
    view.setText(&text, LogDocument::Mode::plain);
    const QImage shown = view.viewport()->grab().toImage();

    QImage expected(shown.size(), shown.format());
    // With the same pixel ratio, the coordinates below mean the same on a scaled display as in the
    // view.
    expected.setDevicePixelRatio(shown.devicePixelRatio());
    expected.fill(view.palette().color(QPalette::Base));
    QPainter painter(&expected);
    painter.setFont(view.font());
    painter.setPen(view.palette().color(QPalette::Text));
    const double ascent = QFontMetricsF(view.font()).ascent();
    const int lineHeight = QFontMetrics(view.font()).lineSpacing();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // drawText takes the baseline, so the first line sits at the margin of 4 plus the ascent,
        // and each further line is one line height lower.
        painter.drawText(QPointF(4, 4 + ascent + static_cast<double>(i) * lineHeight), lines[i]);
    }
    painter.end();
    EXPECT_EQ(shown, expected);
}

TEST(LogTextViewTest, LongLinesWrapAtTheColumnEdge) {
    std::string text(300, 'x');
    text.append("\nshort");
    LogTextView view;
    view.resize(300, 200);
    view.show();
    view.setText(&text, LogDocument::Mode::plain);
    // The range of a scroll bar plus one page is the total number of rows.
    const int rowsShown = view.verticalScrollBar()->maximum() + view.verticalScrollBar()->pageStep();
    const int width = 300 - 2 * 4 - view.verticalScrollBar()->sizeHint().width();
    const int perRow = static_cast<int>(width / QFontMetricsF(view.font()).horizontalAdvance('M'));
    // The division rounds up, and the 1 is for "short": with 40 columns, 339 / 40 gives 8 rows for
    // the long line and 9 in all.
    EXPECT_GE(rowsShown, (300 + perRow - 1) / perRow + 1);
}

TEST(LogTextViewTest, ASelectionIsCopiedAsPlainTextByCharacter) {
    std::string text = "\x1b[1mab\xE4\xB8\xAD\x1b[0m\ncd";
    LogTextView view;
    view.setText(&text, LogDocument::Mode::ansi);
    view.selectAll();
    EXPECT_EQ(view.selectedText(), QString::fromUtf8("ab\xE4\xB8\xAD\ncd"));
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8("ab\xE4\xB8\xAD\ncd"));
}

TEST(LogTextViewTest, DraggingSelectsWholeCharactersAcrossAWideOne) {
    // The literal is split because c and d are hex digits: written in one piece, they would become
    // part of the last \x escape.
    std::string text = "ab\xE4\xB8\xAD"
                       "cd";
    LogTextView view;
    view.resize(400, 200);
    view.show();
    view.setText(&text, LogDocument::Mode::ansi);
    const double cell = QFontMetricsF(view.font()).horizontalAdvance('M');
    const int y = 4 + QFontMetrics(view.font()).height() / 2;
    // Turns a column into a pixel position behind the margin of 4; fractions point inside a cell.
    const auto at = [&](double column) {
        return QPoint(static_cast<int>(4 + column * cell), y);
    };
    // The wide character fills columns 2 and 3, so c starts at 4. The drag runs from just inside b
    // to just inside c; each end snaps to the nearer character edge, which takes in b and leaves c
    // out.
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, at(1.1));
    QTest::mouseMove(view.viewport(), at(4.2));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, at(4.2));
    EXPECT_EQ(view.selectedText(), QString::fromUtf8("b\xE4\xB8\xAD"));
}

} // namespace
} // namespace pallinor
