// The Get Started page as the main window makes it: what each page state shows, the runtime cards' links, the
// sample download from a loopback server (and a failing one), and the repository address on the clipboard.
#include "app/ui/settings/FirstRunPreviewView.h"
#include "app/ui/settings/RoundedPanel.h"
#include "app/ui/settings/RuntimeCard.h"

#include "app/ui/shell/PageViews.h"

#include "../../state/FirstRunPreviewInputs.h"
#include "../../state/FirstRunSampleServer.h"
#include "../help/RecordingWorkspace.h"
#include "SettingsScreenTest.h"
#include "support/CaseName.h"
#include "support/ui/Screenshot.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace pallinor::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Gives back the text of the first label under root that has exactly this text and is not hidden,
// or an empty string when there is none, so callers test isEmpty() or compare with the wanted
// text. isVisibleTo(root) looks only at the widgets between the label and root, so the result does
// not depend on whether the window itself is on screen.
QString labelled(const QWidget* root, const QString& text) {
    for (auto* label : root->findChildren<QLabel*>()) {
        if (label->text() == text && label->isVisibleTo(root)) {
            return label->text();
        }
    }
    return {};
}

// The buttons of the Next Actions card, left to right, with "*" after a prominent one.
std::vector<std::string> nextActionTitles(const QWidget* page) {
    // The card has no identifier to look up, so it is recognised by its title. Only a label that
    // is a direct child of a panel counts: a panel that merely encloses the card deeper down would
    // otherwise match too.
    const QWidget* card = nullptr;
    for (auto* panel : page->findChildren<RoundedPanel*>()) {
        for (auto* label : panel->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
            card = label->text() == "Next Actions" ? panel : card;
        }
    }
    // findChildren returns the object tree's order, which need not be the order on screen, so each
    // title is paired with its x. mapTo gives that x in the card's coordinates, which keeps
    // buttons inside nested containers comparable. Buttons are not filtered by visibility: one
    // that the page merely hid would be listed and fail the comparison.
    std::vector<std::pair<int, std::string>> buttons;
    for (auto* button : card->findChildren<QPushButton*>()) {
        buttons.emplace_back(button->mapTo(card, QPoint()).x(),
                             button->text().toStdString() + (button->property("prominent").toBool() ? "*" : ""));
    }
    // Pairs compare by x first, so this is the left-to-right order; the title only decides between
    // equal x.
    std::sort(buttons.begin(), buttons.end());
    std::vector<std::string> titles;
    for (auto& [x, title] : buttons) {
        titles.push_back(title);
    }
    return titles;
}

// Which checklist rows show their completed detail.
std::vector<bool> completedChecklist(const QWidget* page) {
    // The result has one entry per checklist row in the order runtime, image, container, the same
    // order as PageCase::checklist. A row counts as complete when its completed wording is
    // visible, so {true, false, true} means that only the image row still shows something else.
    std::vector<bool> complete;
    for (const char* detail : {"At least one runtime path is ready for real actions.", "The app has something to run.",
                               "The app has live workload data to show."}) {
        complete.push_back(!labelled(page, detail).isEmpty());
    }
    return complete;
}

// One row of the page table: a change made to a state in which everything is complete, and what
// the page must then show. Since the rest of the state stays complete, each expectation can be
// traced back to that change alone.
struct PageCase {
    std::string name;
    std::function<void(AppStateFields&)> change;
    std::string title; // empty: the page shows nothing
    std::vector<bool> checklist;
    std::string containerPrimary;
    std::string dockerPrimary;
    std::vector<std::string> actions; // "*" marks the prominent ones, listed in the table's order of kinds
};

// Found by GoogleTest through the argument's namespace, so failure messages give the row's name
// instead of the raw bytes of the struct.
void PrintTo(const PageCase& row, std::ostream* out) {
    *out << row.name;
}

// The checklist entries are independent of each other. With both runtimes off only the first turns
// false, because the images and containers of the complete state are still there; without
// containers only the third does.
const PageCase pageCases[] = {
    {"complete",
     [](AppStateFields&) {},
     "Preview First-Run Surface",
     {true, true, true},
     "Container System",
     "Docker System",
     {"Open Images", "Open Containers", "Open Preferences"}},
    {"before_the_first_refresh",
     [](AppStateFields& f) { f.setLastRefreshDate(std::nullopt); },
     "Preview First-Run Surface",
     {true, true, true},
     "Container System",
     "Docker System",
     {"Open Images", "Open Containers", "Open Preferences"}},
    {"no_runtime",
     [](AppStateFields& f) {
         f.setContainerEnabled(false);
         f.setDockerEnabled(false);
     },
     "Set Up A Runtime",
     {false, true, true},
     "Open Preferences",
     "Open Preferences",
     {"Open Preferences*"}},
    {"container_stopped_and_no_socket",
     [](AppStateFields& f) {
         // Both runtimes stay enabled but neither is usable, so the runtime entry is false and
         // each card's primary button offers its own remedy instead of Preferences.
         f.setSystemStatus(SystemStatus{"stopped"});
         f.setDockerSocketLocation(std::nullopt);
     },
     "Finish Runtime Setup",
     {false, true, true},
     "Start System",
     "Detect Socket",
     {"Open Container System*", "Detect Docker Socket", "Refresh"}},
    {"docker_only_without_images",
     [](AppStateFields& f) {
         // One usable runtime is enough for the first entry: with Docker alone it stays true, and
         // the missing images account for the single false.
         f.setContainerEnabled(false);
         f.setImages({});
     },
     "Add An Image",
     {true, false, true},
     "Open Preferences",
     "Docker System",
     {"Open Images", "Open Preferences"}},
    {"no_container",
     [](AppStateFields& f) { f.setContainers({}); },
     "Run A First Container",
     {true, true, false},
     "Container System",
     "Docker System",
     {"Open Images", "Open Containers"}},
    {"another_page", [](AppStateFields& f) { f.setSelectedMenu(SidebarItem::containers); }, "", {}, "", "", {}},
};

// SettingsScreenTest already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base.
class FirstRunPreviewPageTest : public SettingsScreenTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(FirstRunPreviewPageTest, ShowsTheStateItsCardsAndItsNextActions) {
    const PageCase& row = GetParam();
    makeStateWith();
    setCompleteFirstRunInputs(*state);
    // Applied after the complete inputs, which could otherwise overwrite it, and before the page
    // is made, so the page is built from the row's final state.
    row.change(*state);
    QWidget* page = show(makePageView(SidebarItem::firstRunPreview, *state, nullptr));
    // The page is a scroll area, and its content widget is what gets hidden while another menu
    // entry is selected. The scroll area itself stays, so visibility is asked of the content.
    auto* column = qobject_cast<QScrollArea*>(page)->widget();
    if (row.title.empty()) {
        EXPECT_FALSE(column->isVisibleTo(page));
        return;
    }
    EXPECT_EQ(labelled(page, QString::fromStdString(row.title)).toStdString(), row.title);
    EXPECT_EQ(completedChecklist(page), row.checklist);
    // Each unfinished entry must have one dashed circle, and no other label on the page may carry
    // that symbol: {false, true, true} needs a count of 1, the complete state 0.
    int dashed = 0;
    for (auto* label : page->findChildren<QLabel*>()) {
        dashed += label->property("symbolName").toString() == "circle.dashed" ? 1 : 0;
    }
    EXPECT_EQ(dashed, std::count(row.checklist.begin(), row.checklist.end(), false));
    const auto cards = page->findChildren<RuntimeCard*>();
    // An assertion, because the lines below index both cards. They rely on the container card
    // being created before the Docker card.
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[0]->primaryButton()->text().toStdString(), row.containerPrimary);
    EXPECT_EQ(cards[1]->primaryButton()->text().toStdString(), row.dockerPrimary);
    EXPECT_THAT(nextActionTitles(page), ElementsAreArray(row.actions));
}

INSTANTIATE_TEST_SUITE_P(Table, FirstRunPreviewPageTest, ::testing::ValuesIn(pageCases), CaseName());

class FirstRunPreviewViewTest : public SettingsScreenTest {};

TEST_F(FirstRunPreviewViewTest, TheRuntimeCardsLinkToTheBuildsWebPages) {
    const auto workspace = std::make_shared<RecordingWorkspace>();
    // The recording workspace has to be in place before the clicks, so that the addresses are
    // collected in its urls list.
    setWorkspace(workspace);
    makeStateWith();
    setCompleteFirstRunInputs(*state);
    QWidget* page = show(makePageView(SidebarItem::firstRunPreview, *state, nullptr));
    for (RuntimeCard* card : page->findChildren<RuntimeCard*>()) {
        QTest::mouseClick(card->link(), Qt::LeftButton);
    }
    // Taken out again before the expectations, so it is gone whether or not they hold. The local
    // shared pointer keeps the recorder alive for reading its urls.
    setWorkspace(nullptr);
    EXPECT_THAT(workspace->urls,
                ElementsAre(QUrl("https://container.example/releases"), QUrl("https://www.docker.com/")));
    EXPECT_EQ(page->findChildren<RuntimeCard*>()[1]->link()->toolTip(), "Open Docker in your browser");
}

TEST_F(FirstRunPreviewViewTest, TheSampleDownloadShowsItsStepsAndALaterFailureAboveThem) {
    FirstRunSampleServer server;
    // The change runs inside makeStateWith, before the state is built from the dependencies, so
    // the state gets the loopback address from the start.
    makeStateWith([&](AppStateDependencies& dependencies) { dependencies.firstRunSampleRawBaseURL = server.base(); });
    setCompleteFirstRunInputs(*state);
    QWidget* page = show(makePageView(SidebarItem::firstRunPreview, *state, nullptr));
    // The pointer is kept for the whole test, since the button's text changes after the first
    // download and a second search for this text would not find it.
    QAbstractButton* download = button(page, "Download Sample Container Files");
    std::vector<bool> enabledWhileDownloading;
    // Notes whether the button was enabled at the moment a download began. Qt calls slots in the
    // order they were connected, so whatever the page connected to this signal while being built
    // has already run. With page as the context, the connection ends when the page goes.
    QObject::connect(state.get(), &AppState::changed, page, [&](AppStateField field) {
        if (field == AppStateField::isDownloadingFirstRunSample && state->isDownloadingFirstRunSample()) {
            enabledWhileDownloading.push_back(download->isEnabled());
        }
    });
    const std::filesystem::path chosen = folder.path() / "chosen";
    std::filesystem::create_directories(chosen);
    download->click();
    // Replies to the folder request and then waits for the screens' tasks, so the outcome can be
    // checked directly afterwards.
    answer(chosen.string());
    const std::string target = (chosen / "workload-sample").string();
    ASSERT_EQ(state->firstRunSampleDownloadDirectory(), target);
    // Exactly one entry, and false: the download was announced once and the button was already
    // disabled by then.
    EXPECT_THAT(enabledWhileDownloading, ElementsAre(false));
    EXPECT_TRUE(download->isEnabled());
    EXPECT_EQ(download->text(), "Download Sample Container Files Again");
    for (const std::string& step :
         {std::string("Sample files downloaded"), target, std::string("1. Open Images."),
          std::string("2. Choose Container Build or Docker Build."),
          "3. Select " + target + "/Dockerfile as the Dockerfile.", "4. Use " + target + " as the build context.",
          std::string("5. After the image appears, choose Run Container.")}) {
        EXPECT_FALSE(labelled(page, QString::fromStdString(step)).isEmpty()) << step;
    }

    // The second attempt goes to the same folder with the Dockerfile now answered by 404, so the
    // page has to show a failure while an earlier success is still known.
    server.dockerfileStatus = 404;
    download->click();
    answer(chosen.string());
    EXPECT_EQ(state->firstRunSampleDownloadError(), "Could not download Dockerfile from GitHub.");
    // The labels themselves are needed here, for their height and position, so labelled() is not
    // enough. The loop also picks up hidden labels, which is why visibility is checked separately
    // below.
    QLabel* error = nullptr;
    QLabel* downloaded = nullptr;
    for (auto* label : page->findChildren<QLabel*>()) {
        error = label->text() == "Could not download Dockerfile from GitHub." ? label : error;
        downloaded = label->text() == "Sample files downloaded" ? label : downloaded;
    }
    ASSERT_TRUE(error != nullptr && downloaded != nullptr);
    EXPECT_TRUE(error->isVisibleTo(page));
    EXPECT_TRUE(downloaded->isVisibleTo(page)) << "the earlier download stays";
    // A label wrapped onto a second line would be at least two line spacings high: with a spacing
    // of 16, the height has to stay below 32.
    EXPECT_LT(downloaded->height(), 2 * downloaded->fontMetrics().lineSpacing()) << "on one line, with room beside it";
    // y grows downwards, so the smaller value is the higher label. Both are mapped to the page
    // because the labels may have different parents.
    EXPECT_LT(error->mapTo(page, QPoint()).y(), downloaded->mapTo(page, QPoint()).y());
    EXPECT_EQ(download->text(), "Download Sample Container Files Again");
    EXPECT_TRUE(download->isEnabled());
    test::saveScreenshot(*page->window(), "get-started");
}

TEST_F(FirstRunPreviewViewTest, TheRepositoryButtonPutsExactlyTheAddressOnTheClipboard) {
    makeStateWith();
    setCompleteFirstRunInputs(*state);
    QWidget* page = show(makePageView(SidebarItem::firstRunPreview, *state, nullptr));
    // Puts known other text there first, so the final comparison can only hold if the click really
    // wrote to the clipboard.
    QApplication::clipboard()->setText("something copied earlier");
    // The address is also the button's caption, so one string serves to find the button and to
    // check what it copied.
    const QString address = QString::fromStdString(AppState::firstRunSampleDefinition().repositoryURL);
    QAbstractButton* copy = button(page, address);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->toolTip(), "Copy the sample source repository URL");
    copy->click();
    // Compares the whole text, so a trailing newline or a caption added around the address would
    // fail.
    EXPECT_EQ(QApplication::clipboard()->text(), address);
}

} // namespace
} // namespace pallinor::test
