// The document view on the offscreen platform: blocks and their names, the search count and highlights, links,
// help-window requests, and the header image.
#include "app/ui/shell/MarkdownDocumentView.h"
#include "app/ui/kit/ThemeColors.h"
#include "support/TemporaryDirectory.h"
#include "support/ui/ScopedDisplayOptions.h"
#include "support/ui/Screenshot.h"

#include "RecordingWorkspace.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pallinor {
namespace {

// Runs the real document view over Markdown files written to a temporary folder and checks what it
// shows, counts, scrolls to and hands on. Tests build a view through makeView, which saves the
// document and ties the view to the fixture's navigation object, and then show it where visibility
// or scrolling matters. Help requests go from the navigation object into the view, which applies
// and clears them. Web links leave through the recording workspace, whose addresses the link test
// reads back.
class MarkdownDocumentViewTest : public test::RecordingWorkspaceTest {
protected:
    // Scrolls land at once, so a test reads where they end.
    const test::ScopedDisplayOptions steady_{{.reduceMotion = true}};

    // A view of `markdown` saved as the document `name` in a bundle of its own.
    std::unique_ptr<MarkdownDocumentView> makeView(const std::string& markdown, const std::string& name = "help",
                                                   bool searchable = true, const QString& icon = {}) {
        // Written before the view is built, since callers read its blocks as soon as makeView
        // returns, without showing it first.
        test::writeFile(folder.path() / (name + ".md"), markdown);
        auto view = std::make_unique<MarkdownDocumentView>(
            MarkdownDocumentOptions{.resourceName = name,
                                    .fallbackTitle = "Document",
                                    .isSearchable = searchable,
                                    .headerIconResourceName = icon,
                                    .bundles = {QString::fromStdString(folder.path().string())}},
            navigation);
        // The link test relies on this height: its ninety-odd paragraphs have to overflow the
        // viewport for the view to scroll.
        view->resize(640, 480);
        return view;
    }

    // ASSERT macros need a function that returns void. A failure here ends only this helper, not
    // the test that called it.
    static void show(MarkdownDocumentView& view) {
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    // A block's widget is either the label itself or a container, of which the first label found
    // is taken; value(0) gives null when there is none.
    static QLabel* label(MarkdownDocumentView& view, std::size_t block) {
        QWidget* widget = view.blockWidgets().at(block);
        auto* found = qobject_cast<QLabel*>(widget);
        return found ? found : widget->findChildren<QLabel*>().value(0);
    }

    // The label holds markup, so it goes through a rich-text fragment: tags drop out and "&lt;"
    // reads as "<" again.
    static QString shownText(QLabel* label) { return QTextDocumentFragment::fromHtml(label->text()).toPlainText(); }

    // Counts highlight spans in the markup, not matches. One range can yield two spans where the
    // style changes inside it, so use text whose matches stay within one style when comparing this
    // with the match count.
    static int highlights(MarkdownDocumentView& view) {
        int count = 0;
        for (QLabel* each : view.findChildren<QLabel*>()) {
            count += static_cast<int>(each->text().count(QStringLiteral("background-color")));
        }
        return count;
    }

    // Waits until the view has consumed what is pending.
    bool consumed() {
        // qWaitFor runs the event loop while it polls, so work the view has queued can finish; the
        // result is false if the request is still pending after two seconds.
        return QTest::qWaitFor([this] { return !navigation.request(); }, 2000);
    }

    test::TemporaryDirectory folder;
    // Views are locals of the test bodies, so they are destroyed before this object, which they
    // keep following after makeView returns.
    HelpSearchNavigation navigation;
};

TEST_F(MarkdownDocumentViewTest, BlocksAreNamedByAnchorOrPositionAndListsNumberFromOne) {
    auto view = makeView("# Title\n\n## Ports & Volumes\n\nA paragraph.\n\n3. first\n7. second\n");
    ASSERT_EQ(view->blockWidgets().size(), 4u);
    EXPECT_EQ(view->blockWidgets()[0]->objectName(), "title");
    EXPECT_EQ(view->blockWidgets()[1]->objectName(), "ports--volumes");
    // Positions count from zero over all blocks, headings included, so the third block is number
    // 2.
    EXPECT_EQ(view->blockWidgets()[2]->objectName(), "markdown-block-2");
    QStringList markers;
    for (QLabel* each : view->blockWidgets()[3]->findChildren<QLabel*>()) {
        markers << each->text();
    }
    // The labels found can include the item texts as well as the markers, so this asks for a
    // superset, not equality.
    EXPECT_THAT(markers, ::testing::IsSupersetOf({QStringLiteral("1."), QStringLiteral("2.")}));
    EXPECT_FALSE(markers.contains(QStringLiteral("3.")));
}

TEST_F(MarkdownDocumentViewTest, TextIsShownLiterallyAndInlineMarkupStyled) {
    // Unescaped, "<KeyOnly>" would be taken for a tag by the rich-text label and vanish from the
    // shown text.
    auto view = makeView("Set <KeyOnly> for a & b, or **bold** `code`.\n");
    QLabel* paragraph = label(*view, 0);
    EXPECT_EQ(paragraph->textFormat(), Qt::RichText);
    EXPECT_EQ(shownText(paragraph), "Set <KeyOnly> for a & b, or bold code.");
    EXPECT_THAT(paragraph->text().toStdString(), ::testing::HasSubstr("<b>bold</b>"));
}

TEST_F(MarkdownDocumentViewTest, TheSearchCountsAndHighlightsMatchesIgnoringCaseAndAccents) {
    auto view = makeView("# R\u00E9sum\u00E9\n\nRESUME and resume.\n\n```\nresume *here*\n```\n\nOne aaaa.\n");
    show(*view);
    QLineEdit* field = view->searchField();
    ASSERT_NE(field, nullptr);
    // A child of a hidden window is never visible, so this check says something only because the
    // view has been shown.
    EXPECT_FALSE(view->matchCountLabel()->isVisible()) << "no count before anything is typed";

    QTest::keyClicks(field, "resume");
    // One match in the accented heading, two in the paragraph and one in the code block.
    EXPECT_EQ(view->matchCountLabel()->text(), "4 matches");
    EXPECT_EQ(highlights(*view), 4);
    EXPECT_EQ(view->matchCountLabel()->palette().color(QPalette::WindowText), secondaryTextColor(view.get()));

    // "aaaa" holds "aa" at offsets 0 and 2; counting the overlap at 1 would give three.
    field->setText("aa");
    EXPECT_EQ(view->matchCountLabel()->text(), "2 matches") << "matches do not overlap";
    field->setText("one");
    EXPECT_EQ(view->matchCountLabel()->text(), "1 match");

    // Blanks count as a typed query: the label stays visible and reports no matches in the error
    // colour, unlike an empty field, which hides it.
    field->setText("   ");
    EXPECT_TRUE(view->matchCountLabel()->isVisible());
    EXPECT_EQ(view->matchCountLabel()->text(), "0 matches");
    EXPECT_EQ(view->matchCountLabel()->palette().color(QPalette::WindowText), errorTextRed(view.get()));
    EXPECT_EQ(highlights(*view), 0);

    // Brings highlights back first, as the checks after the clear button would otherwise pass with
    // nothing to remove.
    field->setText("resume");
    test::saveScreenshot(*view, "help-document-search");
    QTest::mouseClick(view->findChild<QToolButton*>("help.clearSearch"), Qt::LeftButton);
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(highlights(*view), 0);
    EXPECT_FALSE(view->matchCountLabel()->isVisible());
}

TEST_F(MarkdownDocumentViewTest, FragmentLinksScrollAndOtherLinksGoToTheWorkspace) {
    std::string markdown = "See [the end](#the-end) or [the site](https://pallinor.example/docs).\n\n";
    for (int index = 0; index < 60; ++index) {
        markdown += "Filler paragraph " + std::to_string(index) + ".\n\n";
    }
    markdown += "## The End\n\n";
    // Without enough text below the heading, the scroll bar would reach its maximum before the
    // heading got to the top of the viewport, and the check for y 0 would fail.
    for (int index = 0; index < 30; ++index) {
        markdown += "Closing paragraph " + std::to_string(index) + ".\n\n";
    }
    auto view = makeView(markdown);
    show(*view);
    QLabel* links = label(*view, 0);
    // The signal is emitted directly, which spares the test from finding where the link is drawn
    // in the label.
    emit links->linkActivated(QStringLiteral("#the-end"));
    QWidget* heading = view->findChild<QWidget*>("the-end");
    ASSERT_NE(heading, nullptr);
    QScrollBar* bar = view->scrollArea()->verticalScrollBar();
    EXPECT_GT(bar->value(), 0);
    EXPECT_EQ(heading->mapTo(view->scrollArea()->viewport(), QPoint(0, 0)).y(), 0);
    EXPECT_TRUE(workspace->urls.empty());

    emit links->linkActivated(QStringLiteral("https://pallinor.example/docs"));
    EXPECT_THAT(workspace->urls, ::testing::ElementsAre(QUrl("https://pallinor.example/docs")));
}

TEST_F(MarkdownDocumentViewTest, TheHelpViewAppliesARequestWithoutAnAnchorAndConsumesIt) {
    auto view = makeView("# Help\n\nDocker volumes.\n");
    const HelpSearchNavigationRequest request{UUID::random(), "Docker", std::nullopt};
    // Set after the view is built but before it is shown, so the request is already waiting when
    // the view appears.
    navigation.setRequest(request);
    show(*view);
    EXPECT_EQ(view->searchField()->text(), "Docker");
    EXPECT_EQ(view->matchCountLabel()->text(), "1 match");
    ASSERT_TRUE(consumed());
    EXPECT_EQ(view->scrollArea()->verticalScrollBar()->value(), 0);
}

TEST_F(MarkdownDocumentViewTest, AnotherDocumentNeitherAppliesNorConsumesRequests) {
    auto view = makeView("# About\n\nDocker.\n", "about", false);
    show(*view);
    const HelpSearchNavigationRequest request{UUID::random(), "Docker", "about"};
    navigation.setRequest(request);
    // Nothing is expected to happen, so there is no condition to wait for; a short run of the
    // event loop gives a wrong reaction time to appear.
    QTest::qWait(50);
    EXPECT_EQ(navigation.request(), request);
    EXPECT_EQ(view->searchField(), nullptr);
    EXPECT_EQ(view->searchQuery(), "");
}

TEST_F(MarkdownDocumentViewTest, TheHeaderImageComesFirstAndLeavesNoGapWhenMissing) {
    QImage icon(300, 150, QImage::Format_ARGB32);
    icon.fill(Qt::blue);
    ASSERT_TRUE(icon.save(QString::fromStdString((folder.path() / "Icon.png").string())));
    auto withIcon = makeView("# About\n", "about", false, "Icon.png");
    ASSERT_NE(withIcon->headerImage(), nullptr);
    // The 300 by 150 picture shrinks to a width of 128 and keeps its two-to-one shape, hence a
    // height of 64.
    EXPECT_EQ(withIcon->headerImage()->pixmap().size(), QSize(128, 64));
    EXPECT_EQ(withIcon->headerImage()->accessibleName(), "Pallinor app icon");

    auto without = makeView("# About\n", "about", false, "Missing.png");
    EXPECT_EQ(without->headerImage(), nullptr);
    QLayout* column = without->scrollArea()->widget()->layout();
    // A spacer or an empty placeholder at the top would make the first item something other than
    // the first block.
    EXPECT_EQ(column->itemAt(0)->widget(), without->blockWidgets().front());
}

} // namespace
} // namespace pallinor
