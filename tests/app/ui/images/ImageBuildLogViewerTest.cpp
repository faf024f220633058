// The build log viewer over logs saved in the default folder of the test's home: what it opens on, the search
// with its ids and marks, the selection kept across queries, the match colours, and the failed states.
#include "app/ui/images/ImageBuildLogViewer.h"

#include "app/model/StandardColor.h"
#include "app/ui/images/BuildLogLineDelegate.h"
#include "app/ui/images/BuildLogLineModel.h"
#include "app/ui/images/BuildTitleBlock.h"
#include "app/ui/kit/AppearancePalette.h"
#include "app/ui/kit/ThemeColors.h"

#include "app/state/AppStateTestSupport.h"
#include "support/CaseName.h"
#include "support/ui/FindById.h"
#include "support/ui/Screenshot.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pallinor::test {
namespace {

namespace fs = std::filesystem;
using Body = ImageBuildLogViewer::Body;
using ::testing::ElementsAre;
using Ranges = std::vector<std::pair<std::size_t, std::size_t>>;

// Build logs are saved to disk, their image is selected in the state, and an ImageBuildLogViewer
// opened on that state is checked through its line model, selection and delegate. Each test saves
// and selects first and opens second, because the viewer reads its text when it is shown. Colours
// depend on a display options source installed through a free function, not on the viewer;
// DisplayOptions supplies a fixed answer for it, and TearDown installs a neutral source again. Two
// table-driven suites extend the fixture, one for the match colours and one for the failed states.
struct DisplayOptions final : AccessibilityDisplayOptionsSource {
    explicit DisplayOptions(AccessibilityDisplayOptions chosen)
        : options(chosen) {}
    // The answer does not change during the object's life; a test changes the options by
    // installing another source.
    AccessibilityDisplayOptions read() const override { return options; }
    AccessibilityDisplayOptions options;
};

class ImageBuildLogViewerTest : public AppStateTest {
protected:
    void SetUp() override {
        state_ = makeState();
        // Written before any log is saved, since saveBuildLog() is handed its path. Its two lines
        // end in a line feed, which makes three rows in the viewer.
        writeFile(folder.path() / "Dockerfile", "FROM busybox\nRUN true\n");
    }

    void TearDown() override {
        // The source is not tied to a viewer, so one left over from a contrast case would colour
        // the matches of the tests after it.
        setAccessibilityDisplayOptionsSource(std::make_shared<NoAccessibilityDisplayOptions>());
    }

    // The Docker image `id` selected, with this build output saved for it in the default folder.
    void selectImageWithLog(const std::string& id, const std::string& output) {
        // Saved through a temporary ImageBuildLogs, so the log reaches the viewer by way of the
        // files and not through a shared object.
        ImageBuildLogs().saveBuildLog(id, ObjectCreatorCommand::docker, (folder.path() / "Dockerfile").string(),
                                      output);
        selectImage(id);
    }

    void selectImage(const std::string& id) {
        // Replaces the whole Docker list with this one row. The name is the same for every image,
        // so the id and the runtime are what tie the row to its saved log.
        state_->setDockerImages({ImageRow{.id = id, .name = "web:1", .creatorCommand = ObjectCreatorCommand::docker}});
        state_->setSelectedImageIDs({id});
    }

    std::unique_ptr<ImageBuildLogViewer> openViewer() {
        auto viewer = std::make_unique<ImageBuildLogViewer>(*state_, nullptr);
        viewer->show();
        return viewer;
    }

    // Types as a user would. Selecting everything first lets the first key replace the earlier
    // query, and each key changes the query, so "seven" passes through "s", "se" and so on. An
    // empty text offers no key to type, so Backspace deletes the selected query instead.
    static void search(ImageBuildLogViewer& viewer, const QString& text) {
        auto* field = findWidgetById<QLineEdit>("buildLogs.search", &viewer);
        field->selectAll();
        if (text.isEmpty()) {
            QTest::keyClick(field, Qt::Key_Backspace);
        } else {
            QTest::keyClicks(field, text);
        }
    }

    // An id is the line's position in the whole text, counted from 0, while a row is its position
    // among the lines kept. Under the query "aa" below, row 0 carries id 3.
    static std::vector<int> shownIDs(const ImageBuildLogViewer& viewer) {
        std::vector<int> ids;
        for (int row = 0; row < viewer.lines().rowCount(); ++row) {
            ids.push_back(static_cast<int>(viewer.lines().lineID(row)));
        }
        return ids;
    }

    std::unique_ptr<AppState> state_;
};

TEST_F(ImageBuildLogViewerTest, OpensOnTheBuildOutputAndAnEmptyOutputIsOneEmptyRow) {
    selectImageWithLog("sha256:0f3c", "");
    auto viewer = openViewer();
    EXPECT_EQ(viewer->selectedContent(), BuildLogContentType::buildLogs);
    // The control's buttons in child order: 0 is the Dockerfile, 1 the build output. The text is
    // checked next, so a changed order would show.
    auto* segment = findWidgetById<QWidget>("buildLogs.content", viewer.get())->findChildren<QPushButton*>().at(1);
    EXPECT_EQ(segment->text(), "Build Logs");
    EXPECT_TRUE(segment->isChecked());
    EXPECT_EQ(findWidgetById<QLabel>("buildLogs.subtitle", viewer.get())->text(), "Docker build logs");
    EXPECT_EQ(viewer->body(), Body::lines);
    // An empty output counts as a loaded text with one empty line, not as a failure or a lack of
    // content.
    ASSERT_EQ(viewer->lines().rowCount(), 1);
    EXPECT_EQ(viewer->lines().lineText(0), "");

    viewer->selectContent(BuildLogContentType::dockerfile);
    EXPECT_EQ(shownIDs(*viewer), (std::vector<int>{0, 1, 2})) << "the line feed at the end gives an empty line";
    EXPECT_EQ(viewer->lines().lineText(1), "RUN true");
}

TEST_F(ImageBuildLogViewerTest, TheSearchKeepsMatchingLinesWithTheirIdsAndMarksEachMatch) {
    selectImageWithLog("sha256:1", "step 1\nan ERROR here\nError: error\naaaa\nno space");
    auto viewer = openViewer();
    viewer->resize(800, 600);
    search(*viewer, "ERROR");
    EXPECT_EQ(shownIDs(*viewer), (std::vector<int>{1, 2}));
    // Row 1 is "Error: error". The first match ends at column 5, the colon and the space take
    // columns 5 and 6, and the second match runs from 7 up to 12.
    EXPECT_EQ(viewer->lines().matchRanges(1), (Ranges{{0, 5}, {7, 12}}));
    saveScreenshot(*viewer, "build-log-viewer-search");

    search(*viewer, "aa");
    EXPECT_EQ(shownIDs(*viewer), (std::vector<int>{3}));
    // In "aaaa" the search goes on at column 2, where the first match ended, so columns 1 to 3 are
    // not reported.
    EXPECT_EQ(viewer->lines().matchRanges(0), (Ranges{{0, 2}, {2, 4}})) << "matches never overlap";

    // A lone space is a query like any other and is not trimmed away. Only "aaaa", id 3, has no
    // space and drops out.
    search(*viewer, " ");
    EXPECT_EQ(shownIDs(*viewer), (std::vector<int>{0, 1, 2, 4}));
    // Lines were loaded but none matches, which is a state of its own, apart from a failed load.
    search(*viewer, "zzz");
    EXPECT_EQ(viewer->body(), Body::noContent);
    search(*viewer, "");
    EXPECT_EQ(shownIDs(*viewer), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(viewer->body(), Body::lines);
}

TEST_F(ImageBuildLogViewerTest, TheSelectionKeepsTheLinesAQueryKeepsAndASwitchOfTextEmptiesIt) {
    std::string output;
    for (int line = 0; line < 10; ++line) {
        output += line == 7 ? "seven\n" : "line " + std::to_string(line) + "\n";
    }
    selectImageWithLog("sha256:2", output);
    auto viewer = openViewer();
    QItemSelectionModel* selection = viewer->lineList()->selectionModel();
    for (const int row : {3, 7}) {
        // Select adds to what is already selected, so row 3 stays selected when row 7 joins it.
        selection->select(viewer->lines().index(row), QItemSelectionModel::Select);
    }
    EXPECT_THAT(viewer->selectedLineIDs(), ElementsAre(3u, 7u));

    search(*viewer, "seven");
    EXPECT_THAT(viewer->selectedLineIDs(), ElementsAre(7u));
    EXPECT_TRUE(selection->isSelected(viewer->lines().index(0))) << "the list shows the kept line selected";
    search(*viewer, "");
    EXPECT_THAT(viewer->selectedLineIDs(), ElementsAre(7u));

    // Button 0 is the Dockerfile. An id names a line of one text only, so keeping 7 would point at
    // something else, or at nothing, in the other text.
    QTest::mouseClick(findWidgetById<QWidget>("buildLogs.content", viewer.get())->findChildren<QPushButton*>().at(0),
                      Qt::LeftButton);
    EXPECT_EQ(viewer->selectedContent(), BuildLogContentType::dockerfile);
    EXPECT_TRUE(viewer->selectedLineIDs().empty());
    EXPECT_FALSE(selection->hasSelection());
}

struct ContrastRow {
    std::string name;
    bool increaseContrast;
    ColorScheme scheme;
    QColor background;
    QColor foreground;
};

class ImageBuildLogViewerContrastTest : public ImageBuildLogViewerTest,
                                        public ::testing::WithParamInterface<ContrastRow> {};

TEST_P(ImageBuildLogViewerContrastTest, MatchesTakeTheColoursOfTheDisplayOptions) {
    // Installed before the viewer opens; the opposite order has a test of its own further down.
    setAccessibilityDisplayOptionsSource(
        std::make_shared<DisplayOptions>(AccessibilityDisplayOptions{.increaseContrast = GetParam().increaseContrast}));
    selectImageWithLog("sha256:3", "an error");
    auto viewer = openViewer();
    // The palette changes after the viewer is shown, so the delegate has to follow it to reach the
    // colours of the dark rows.
    viewer->setPalette(appearancePalette(GetParam().scheme));
    search(*viewer, "error");
    const SearchMatchColors& colors = viewer->lineDelegate().matchColors();
    EXPECT_EQ(colors.background, GetParam().background);
    EXPECT_EQ(colors.foreground, GetParam().foreground);

    // As drawn: the middle of the match's first row of pixels.
    QListView* list = viewer->lineList();
    const QRect row = list->visualRect(viewer->lines().index(0));
    const QImage image = list->viewport()->grab().toImage();
    // The match starts after "an ", so adding the width of "an e" lands one letter inside it. The
    // height taken below lies near the top of the text, where the small letters leave the
    // background bare.
    const int x = row.left() + 4 + list->fontMetrics().horizontalAdvance("an e");
    EXPECT_EQ(image.pixelColor(x, row.center().y() - list->fontMetrics().ascent() / 2 + 2).rgb(),
              GetParam().background.rgb());
}

// Without increased contrast a match is black on yellow. With it the pair is pure black and white,
// swapped between the schemes: a white background in dark, a black one in light.
const ContrastRow contrastRows[] = {
    {"plain_light", false, ColorScheme::light, toQColor(standardColor(StandardColor::yellow, ColorScheme::light)),
     Qt::black},
    {"contrast_dark", true, ColorScheme::dark, Qt::white, Qt::black},
    {"contrast_light", true, ColorScheme::light, Qt::black, Qt::white},
};

INSTANTIATE_TEST_SUITE_P(Table, ImageBuildLogViewerContrastTest, ::testing::ValuesIn(contrastRows), CaseName());

// The viewer open while the desktop's contrast changes marks its matches in the new colours, its search kept.
TEST_F(ImageBuildLogViewerTest, AnOpenViewerFollowsAChangeOfTheOptions) {
    selectImageWithLog("sha256:a11y", "an error");
    auto viewer = openViewer();
    viewer->setPalette(appearancePalette(ColorScheme::light));
    search(*viewer, "error");
    // Establishes the plain colours first, so the difference seen afterwards must come from the
    // new source.
    ASSERT_EQ(viewer->lineDelegate().matchColors().background, searchMatchColors(false, ColorScheme::light).background);

    // Nothing is called on the viewer itself: installing a source has to be enough to reach a
    // viewer that is already open.
    setAccessibilityDisplayOptionsSource(
        std::make_shared<DisplayOptions>(AccessibilityDisplayOptions{.increaseContrast = true}));
    const SearchMatchColors contrast = searchMatchColors(true, ColorScheme::light);
    EXPECT_EQ(viewer->lineDelegate().matchColors().background, contrast.background);
    EXPECT_EQ(viewer->lineDelegate().matchColors().foreground, contrast.foreground);
    EXPECT_EQ(findWidgetById<QLineEdit>("buildLogs.search", viewer.get())->text(), "error");
}

// setUp takes the base fixture because the fixture that defines the selecting methods is declared
// only after this type.
struct FailureRow {
    std::string name;
    std::function<void(ImageBuildLogViewerTest&)> setUp;
    std::string message;
};

// The methods are public because the lambdas in the table call them from outside the class, where
// the inherited protected helpers are out of reach.
class ImageBuildLogViewerFailureTest : public ImageBuildLogViewerTest,
                                       public ::testing::WithParamInterface<FailureRow> {
public:
    void selectWithOnlyADockerfile() {
        // Built by hand, since saveBuildLog() takes an output as well and this case must have
        // none. The colon of "sha256:4" becomes an underscore in the folder's name.
        const fs::path image = *ImageBuildLogs::defaultBaseDirectory() / "docker" / "sha256_4";
        fs::create_directories(image);
        writeFile(image / "Dockerfile", "FROM busybox\n");
        selectImage("sha256:4");
    }
    void selectWithoutLog() { selectImage("sha256:5"); }
    void selectEmptyIdentifier() { selectImage(""); }
};

TEST_P(ImageBuildLogViewerFailureTest, ShowsTheFailedStateWithItsReason) {
    GetParam().setUp(*this);
    auto viewer = openViewer();
    EXPECT_EQ(viewer->body(), Body::failed);
    EXPECT_EQ(viewer->loadError(), GetParam().message);
    EXPECT_EQ(findWidgetById<QLabel>("buildLogs.failed", viewer.get())->text(), "Failed to load build logs");
    EXPECT_EQ(findWidgetById<QLabel>("buildLogs.error", viewer.get())->text(),
              QString::fromStdString(GetParam().message));
}

// The downcasts hold because these rows are run only by the suite below, whose fixture is
// ImageBuildLogViewerFailureTest. The last message ends after the colon and space because the id
// put behind them is empty.
const FailureRow failureRows[] = {
    {"only_a_dockerfile",
     [](ImageBuildLogViewerTest& t) { static_cast<ImageBuildLogViewerFailureTest&>(t).selectWithOnlyADockerfile(); },
     "No build logs found for this image"},
    {"nothing_saved",
     [](ImageBuildLogViewerTest& t) { static_cast<ImageBuildLogViewerFailureTest&>(t).selectWithoutLog(); },
     "No build logs found for this image"},
    {"empty_identifier",
     [](ImageBuildLogViewerTest& t) { static_cast<ImageBuildLogViewerFailureTest&>(t).selectEmptyIdentifier(); },
     "Invalid image ID: "},
};

INSTANTIATE_TEST_SUITE_P(Table, ImageBuildLogViewerFailureTest, ::testing::ValuesIn(failureRows), CaseName());

TEST_F(ImageBuildLogViewerTest, EachShowingStartsAfreshAndCloseRejects) {
    selectImageWithLog("sha256:6", "first\nsecond");
    auto viewer = openViewer();
    // A query and the other text are both left behind on purpose, so the second showing has
    // something to reset.
    search(*viewer, "second");
    viewer->selectContent(BuildLogContentType::dockerfile);
    // Closing only hides the dialog; the same object is shown again below.
    QTest::mouseClick(findWidgetById<QPushButton>("buildLogs.close", viewer.get()), Qt::LeftButton);
    EXPECT_FALSE(viewer->isVisible());
    EXPECT_EQ(viewer->result(), QDialog::Rejected);

    // Saved under the same id while the viewer is hidden, so a text kept from the first showing
    // would be out of date.
    selectImageWithLog("sha256:6", "replaced");
    viewer->show();
    EXPECT_EQ(viewer->selectedContent(), BuildLogContentType::buildLogs);
    EXPECT_EQ(findWidgetById<QLineEdit>("buildLogs.search", viewer.get())->text(), "");
    ASSERT_EQ(viewer->lines().rowCount(), 1);
    EXPECT_EQ(viewer->lines().lineText(0), "replaced") << "the log is read again";
}

} // namespace
} // namespace pallinor::test
