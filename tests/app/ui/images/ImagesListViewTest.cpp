// The Images page without an engine: which actions may be chosen, the first load, the sort keys, a refresh that
// leaves the user's table and run form alone, the context menu's selection and the delete confirmation's texts.
#include "app/ui/images/ImagesListView.h"
#include "app/ui/images/DeleteImagesConfirmationDialog.h"
#include "app/ui/images/ImageActionAvailability.h"
#include "app/ui/images/ImageActionRow.h"
#include "app/ui/images/ImageListTable.h"
#include "app/ui/images/ImagePullView.h"
#include "app/ui/images/ImageReferenceSheet.h"
#include "app/ui/images/ImageTableColumn.h"
#include "app/ui/images/ImageTableModel.h"
#include "app/ui/images/ImageTableSortProxy.h"
#include "app/ui/kit/BusyOverlay.h"
#include "app/ui/kit/Divider.h"
#include "app/ui/kit/ElidingLabel.h"
#include "app/ui/kit/EmptyStateView.h"
#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/kit/SheetBinding.h"
#include "app/ui/kit/ThemeColors.h"

#include "app/state/AppStateTestSupport.h"
#include "support/CaseName.h"
#include "support/ui/Screenshot.h"

#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace pallinor::test {
namespace {

// The Images page is run on rows written straight into AppState, with both runtimes switched off
// so that no engine supplies others. ImagesPageTest makes the state but leaves the opening to each
// test, because what the state holds at that moment decides whether the page starts a load. Tests
// then act through the table, the action row, the context menu or a sheet, and check the page and
// the state against each other. TearDown closes the page first, then waits for the screen tasks
// and last for the state's own work.
ImageRow image(std::string id, std::string name, std::optional<ObjectCreatorCommand> creator,
               std::string size = "1 MB") {
    return ImageRow{.id = std::move(id),
                    .name = std::move(name),
                    .created = "today",
                    .size = std::move(size),
                    .creatorCommand = creator};
}

class ImagesPageTest : public AppStateTest {
protected:
    void SetUp() override {
        // These switches are written before makeState(), so the state starts with them.
        defaults->setBool("containerEnabled", false);
        defaults->setBool("dockerEnabled", false);
        defaults->setBool("firstRunPreviewEnabled", false);
        state = makeState();
        state->selectMenu(SidebarItem::images, false);
    }
    void TearDown() override {
        page.reset();
        EXPECT_TRUE(BackgroundTasks::drain(screenTaskCounter()));
        drain(*state);
    }
    // The new page is constructed before an old one is released, so a test that opens twice resets
    // the page itself. The wait uses EXPECT because a function that returns a value cannot contain
    // a gtest ASSERT.
    ImagesListView& openPage() {
        page = std::make_unique<ImagesListView>(*state);
        page->resize(1100, 500);
        page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        return *page;
    }
    // The ids a menu opened on the row showing `id` applies to.
    QPoint centreOfRow(const std::string& id) const {
        // Searches the model the view uses, so the row is found wherever the sort has put it. The
        // point is in viewport coordinates, which is what the mouse clicks and the context menu
        // calls below are given.
        QTableView* table = page->listTable()->table();
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            const QModelIndex index = table->model()->index(row, 1);
            if (index.data(ImageTableModel::imageIDRole).toString().toStdString() == id) {
                return table->visualRect(index).center();
            }
        }
        // Records the failure and returns the point (0, 0), so the test goes on but can no longer
        // pass.
        ADD_FAILURE() << "no row " << id;
        return {};
    }

    std::unique_ptr<AppState> state;
    std::unique_ptr<ImagesListView> page;
};

// The members have initialisers, so a table row names only what differs from an unrestricted page
// with nothing selected.
struct AvailabilityCase {
    std::string name{};
    IdentifierSet selection{};
    bool batchRunning = false;
    bool savedLogs = false;
    bool containerRestricted = false;
    bool dockerRestricted = false;
    ImageActionAvailability expected{};
    // The menu's rules when they differ: a menu counts the ids it was opened for, listed or not.
    std::optional<ImageActionAvailability> menuExpected{};
    bool containerGroupShown = true;
    bool dockerGroupShown = true;
    bool rowShown = true;
};

// Found by gtest through the argument's namespace, so a failing case is printed by its name and
// not as raw bytes.
void PrintTo(const AvailabilityCase& test, std::ostream* out) {
    *out << test.name;
}

class ImageActionAvailabilityTest : public ImagesPageTest, public ::testing::WithParamInterface<AvailabilityCase> {};

// "c1" belongs to the container runtime, "d1" to Docker, "n1" to none; saved logs are made for the one selected.
TEST_P(ImageActionAvailabilityTest, TheActionRowAndTheMenuFollowTheSameRules) {
    const AvailabilityCase& test = GetParam();
    state->setImages({image("c1", "alpine:3", ObjectCreatorCommand::container), image("n1", "orphan:1", std::nullopt)});
    state->setDockerImages({image("d1", "nginx:latest", ObjectCreatorCommand::docker)});
    state->selectImageIDs(test.selection);
    state->setIsBatchActionRunning(test.batchRunning);
    state->setContainerNavigationRestricted(test.containerRestricted);
    state->setDockerNavigationRestricted(test.dockerRestricted);
    // Both optionals below are dereferenced unchecked, so a case with saved logs must select
    // exactly one listed image that has a creator.
    if (test.savedLogs) {
        const std::filesystem::path dockerfile = folder.path() / "Dockerfile";
        // The temporary stream closes at the end of the statement, so the file is complete before
        // its path is passed on.
        std::ofstream(dockerfile) << "FROM scratch\n";
        const ImageRow selected = *state->selectedImage();
        state->imageBuildLogs().saveBuildLog(selected.id, *selected.creatorCommand, dockerfile.string(), "done");
    }
    ImagesListView& shown = openPage();
    ImageActionRow* row = shown.actionRow();
    // Makes the row read the state now, so the checks do not depend on when it last did so.
    row->sync();

    EXPECT_EQ(row->isVisible(), test.rowShown);
    EXPECT_EQ(row->runContainerButton()->isEnabled(), test.expected.runContainer);
    EXPECT_EQ(row->viewLogsButton()->isEnabled(), test.expected.viewLogs);
    EXPECT_EQ(row->tagButton()->isEnabled(), test.expected.tag);
    EXPECT_EQ(row->deleteButton()->isEnabled(), test.expected.remove);
    // A child of a hidden widget is never visible, so the group's own flag counts only while the
    // row is shown.
    EXPECT_EQ(row->button(ImageActionSheet::containerPull)->isVisible(), test.containerGroupShown && test.rowShown);
    EXPECT_EQ(row->button(ImageActionSheet::dockerSearch)->isVisible(), test.dockerGroupShown && test.rowShown);
    // Holds for every case, including a running batch and restricted runtimes; a hidden button can
    // still be enabled.
    for (const ImageActionSheet sheet : {ImageActionSheet::containerBuild, ImageActionSheet::dockerPull}) {
        EXPECT_TRUE(row->button(sheet)->isEnabled()) << "a sheet button waits for nothing";
    }
    // The menu's rules get the ids directly. For "gone" the action row finds no listed image and
    // offers nothing, while the menu counts one id and still offers Delete.
    EXPECT_EQ(imageMenuActions(state->allImages(), test.selection, test.batchRunning, state->imageBuildLogs()),
              test.menuExpected.value_or(test.expected));
}

// The four values stand for running, viewing logs, tagging and deleting, in that order. An image
// without a creator can be neither run nor asked for logs, two images can only be deleted, and a
// running batch blocks tagging and deleting but not the other two.
const std::vector<AvailabilityCase> availabilityCases{
    {.name = "nothing_selected", .expected = {}},
    {.name = "one_docker_image", .selection = {"d1"}, .expected = {true, false, true, true}},
    {.name = "one_docker_image_with_saved_logs",
     .selection = {"d1"},
     .savedLogs = true,
     .expected = {true, true, true, true}},
    {.name = "one_container_image_with_saved_logs",
     .selection = {"c1"},
     .savedLogs = true,
     .expected = {true, true, true, true}},
    {.name = "one_image_without_creator", .selection = {"n1"}, .expected = {false, false, true, true}},
    {.name = "a_mixed_selection", .selection = {"c1", "d1"}, .expected = {false, false, false, true}},
    {.name = "a_stale_id_counts_as_no_image",
     .selection = {"gone"},
     .expected = {false, false, false, false},
     .menuExpected = ImageActionAvailability{false, false, false, true}},
    {.name = "a_batch_running",
     .selection = {"d1"},
     .batchRunning = true,
     .savedLogs = true,
     .expected = {true, true, false, false}},
    {.name = "container_runtime_restricted",
     .selection = {"d1"},
     .containerRestricted = true,
     .expected = {true, false, true, true},
     .containerGroupShown = false},
    {.name = "docker_restricted", .dockerRestricted = true, .expected = {}, .dockerGroupShown = false},
    {.name = "both_restricted_and_nothing_selected",
     .containerRestricted = true,
     .dockerRestricted = true,
     .expected = {},
     .containerGroupShown = false,
     .dockerGroupShown = false,
     .rowShown = false},
};

INSTANTIATE_TEST_SUITE_P(Table, ImageActionAvailabilityTest, ::testing::ValuesIn(availabilityCases), CaseName());

TEST_F(ImagesPageTest, OpeningThePageWithNothingListedStartsExactlyOneForcedRefresh) {
    int loads = 0;
    QObject::connect(state.get(), &AppState::changed, state.get(), [&loads, this](AppStateField field) {
        // The signal arrives both when loading starts and when it ends; only the start adds to the
        // count.
        loads += field == AppStateField::isLoading && state->isLoading() ? 1 : 0;
    });
    openPage();
    // The load's outcome is read only after the state's work and the screen tasks have finished.
    // With both runtimes off nothing gets listed, which leaves the empty state.
    drain(*state);
    EXPECT_TRUE(BackgroundTasks::drain(screenTaskCounter()));
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(page->currentContent(), static_cast<QWidget*>(page->emptyStateView()));

    // While a load runs, or with rows, opening the page loads nothing.
    page.reset();
    loads = 0;
    // Setting the flag counts as a load in the lambda above, so this part checks only the content,
    // and the counter is zeroed again before the next opening.
    state->setIsLoading(true);
    openPage();
    EXPECT_EQ(page->currentContent(), page->loadingView());
    state->setIsLoading(false);
    // Closed before the rows are set, so the next page finds them there when it opens.
    page.reset();
    state->setDockerImages({image("d1", "nginx:latest", ObjectCreatorCommand::docker)});
    loads = 0;
    openPage();
    drain(*state);
    EXPECT_EQ(loads, 0);
    EXPECT_EQ(page->currentContent(), static_cast<QWidget*>(page->listTable()));
    // With rows on screen a load keeps the table and adds the indicator; the loading view is for a
    // page that has none yet.
    state->setIsLoading(true);
    EXPECT_EQ(page->currentContent(), static_cast<QWidget*>(page->listTable()));
    EXPECT_TRUE(page->listTable()->loadingIndicator()->isVisible());
    // Switched on by hand, so no load would ever switch it off.
    state->setIsLoading(false);
}

TEST_F(ImagesPageTest, SizeSortsByTheParsedByteCountAndCreatorPutsRowsWithoutOneFirst) {
    // Too large for a 64-bit byte count: about 10^11 times 10^12 is 10^23. It must still sort last
    // and not wrap round to a small value.
    const std::string beyond = "99999999999 TB";
    const std::vector<std::string> sizes{"900 MB", "1.5 GB", "1,2 GB", "512 kB", "12 MiB",
                                         "3 PB",   "45 B",   "",       "abc",    beyond};
    std::vector<ImageRow> rows;
    for (std::size_t index = 0; index < sizes.size(); ++index) {
        rows.push_back(image("i" + std::to_string(index), "n", ObjectCreatorCommand::docker, sizes[index]));
    }
    // Row 4 loses its creator and row 6 moves to the container runtime, so a sort by creator gives
    // i4, then i6, then the Docker rows.
    rows[4].creatorCommand = std::nullopt;
    rows[6].creatorCommand = ObjectCreatorCommand::container;
    state->setDockerImages(rows);
    ImagesListView& shown = openPage();
    QHeaderView* header = shown.listTable()->table()->horizontalHeader();

    header->setSortIndicator(static_cast<int>(ImageTableColumn::size), Qt::AscendingOrder);
    std::vector<std::string> bySize;
    for (const ImageRow& row : shown.listTable()->rowsInTableOrder()) {
        bySize.push_back(row.size);
    }
    // An empty text and "abc" come first. The units of "3 PB" and "12 MiB" are not recognised, so
    // only their numbers count, and 3 and 12 sort before 45 bytes. The comma is a decimal sign:
    // "1,2 GB" falls between 900 MB and 1.5 GB, where 12 GB would not.
    EXPECT_EQ(bySize, (std::vector<std::string>{"", "abc", "3 PB", "12 MiB", "45 B", "512 kB", "900 MB", "1,2 GB",
                                                "1.5 GB", beyond}));

    header->setSortIndicator(static_cast<int>(ImageTableColumn::creator), Qt::AscendingOrder);
    const std::vector<ImageRow> byCreator = shown.listTable()->rowsInTableOrder();
    EXPECT_EQ(byCreator.at(0).id, "i4");
    EXPECT_EQ(byCreator.at(1).id, "i6");
    // Row 0 under the creator sort is i4, the row without a creator, which shows a dash in the
    // secondary colour instead of a name.
    const QModelIndex dash = shown.listTable()->table()->model()->index(0, static_cast<int>(ImageTableColumn::creator));
    EXPECT_EQ(dash.data().toString(), QString::fromUtf8("\u2014"));
    EXPECT_EQ(dash.data(Qt::ForegroundRole).value<QColor>(), secondaryTextColor(shown.listTable()));
}

TEST_F(ImagesPageTest, ARefreshKeepsTheSelectionTheSortTheScrollAndTheRunForm) {
    std::vector<ImageRow> rows;
    // The ids run from sha1000 to sha1199, all equally long, so their order as text is also their
    // order as numbers.
    for (int index = 0; index < 200; ++index) {
        rows.push_back(
            image("sha" + std::to_string(1000 + index), "app" + std::to_string(index), ObjectCreatorCommand::docker));
    }
    state->setDockerImages(rows);
    ImagesListView& shown = openPage();
    // The page starts sorted by Image: "app2" before "app10".
    EXPECT_EQ(shown.listTable()->rowsInTableOrder().at(2).name, "app2");
    QTableView* table = shown.listTable()->table();
    // Descending by id puts sha1199 in the top row, where it is in view and can be clicked.
    table->horizontalHeader()->setSortIndicator(static_cast<int>(ImageTableColumn::id), Qt::DescendingOrder);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, centreOfRow("sha1199"));
    ASSERT_EQ(state->selectedImageIDs(), IdentifierSet{"sha1199"});
    state->setShowImageRunPanel(true);
    // The page settles with the run form open before the scroll range is read.
    QCoreApplication::processEvents();
    QScrollBar* scroll = table->verticalScrollBar();
    scroll->setValue(scroll->maximum() / 2);
    const int scrolled = scroll->value();
    ASSERT_GT(scrolled, 0);

    // The refresh drops sha1010, changes the size of sha1101, which is at index 100 after the
    // removal, and adds an id lower than all others. The count stays at 200, so the scroll range
    // is unchanged and the position can be compared exactly.
    rows.erase(rows.begin() + 10);
    rows[100].size = "2 MB";
    rows.push_back(image("sha0999", "zz", ObjectCreatorCommand::docker));
    state->setDockerImages(rows);
    QCoreApplication::processEvents();

    EXPECT_EQ(table->horizontalHeader()->sortIndicatorSection(), static_cast<int>(ImageTableColumn::id));
    EXPECT_EQ(table->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    // The lowest id ends up last, which shows that the new rows were sorted by the user's order
    // and not merely appended in the page's starting order.
    EXPECT_EQ(shown.listTable()->rowsInTableOrder().back().id, "sha0999");
    EXPECT_EQ(state->selectedImageIDs(), IdentifierSet{"sha1199"});
    // The table has a selection model of its own, which a refresh could empty while the state
    // still held the id; both have to agree.
    ASSERT_EQ(table->selectionModel()->selectedRows().size(), 1);
    EXPECT_TRUE(state->showImageRunPanel());
    EXPECT_EQ(scroll->value(), scrolled);
}

TEST_F(ImagesPageTest, AMenuOnAnUnselectedRowSelectsThatRowBeforeItActs) {
    state->setDockerImages({image("a", "alpine:3", ObjectCreatorCommand::docker),
                            image("b", "busybox:1", ObjectCreatorCommand::docker),
                            image("c", "curl:8", ObjectCreatorCommand::docker)});
    ImagesListView& shown = openPage();
    state->selectImageIDs({"a", "b"});
    QCoreApplication::processEvents();
    // Row "b" belongs to the selection, so a menu opened there applies to all of it. Row "c" below
    // does not, so its menu is for that row alone.
    EXPECT_EQ(shown.listTable()->contextMenuIDs(centreOfRow("b")), (IdentifierSet{"a", "b"}));

    // The menu is never popped up: the test owns it and triggers its action directly, so no menu
    // loop has to be run.
    std::unique_ptr<QMenu> menu(shown.listTable()->makeContextMenu(centreOfRow("c")));
    std::vector<QString> titles;
    QAction* tag = nullptr;
    for (QAction* item : menu->actions()) {
        titles.push_back(item->isSeparator() ? QString("-") : item->text());
        tag = item->text() == "Tag" ? item : tag;
    }
    EXPECT_EQ(titles, (std::vector<QString>{"Run Container", "View Logs", "Tag", "-", "Delete"}));
    ASSERT_NE(tag, nullptr);
    ASSERT_TRUE(tag->isEnabled());
    tag->trigger();
    EXPECT_EQ(state->selectedImageIDs(), IdentifierSet{"c"});
    EXPECT_EQ(shown.activeSheet(), ImageActionSheet::imageTag);
    EXPECT_NE(shown.sheetBinding(ImageActionSheet::imageTag)->sheet(), nullptr);
    // The tag sheet closes once the selection no longer holds one image and a restriction changes.
    state->selectImageIDs({"a", "b"});
    // The change of selection alone leaves the sheet open; only the restriction change below makes
    // the page look at the selection again.
    EXPECT_EQ(shown.activeSheet(), ImageActionSheet::imageTag);
    // Flipped from its present value, so it is a real change whatever the state started with.
    state->setContainerNavigationRestricted(!state->containerNavigationRestricted());
    EXPECT_EQ(shown.activeSheet(), std::nullopt);
}

struct DeleteTextCase {
    std::string name;
    IdentifierSet selection;
    std::string title;
    std::string message;
};

void PrintTo(const DeleteTextCase& test, std::ostream* out) {
    *out << test.name;
}

class DeleteImagesTextTest : public ImagesPageTest, public ::testing::WithParamInterface<DeleteTextCase> {};

TEST_P(DeleteImagesTextTest, TheTitleAndMessageCountTheSelectedImages) {
    state->setDockerImages({image("a", "nginx:latest", ObjectCreatorCommand::docker),
                            image("b", "busybox:1", ObjectCreatorCommand::docker)});
    state->selectImageIDs(GetParam().selection);
    ImagesListView& shown = openPage();
    // Called directly and not through the Delete button, which is disabled when the only selected
    // id is no longer listed.
    shown.confirmDelete();
    auto* dialog = qobject_cast<DeleteImagesConfirmationDialog*>(shown.deleteSheet()->sheet());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->titleLabel()->text().toStdString(), GetParam().title);
    EXPECT_EQ(dialog->messageLabel()->text().toStdString(), GetParam().message);
}

// One image is called by its name, any other count by its number. The last case selects an id but
// has no listed image for it, so the count is 0 and the plural is used.
const std::vector<DeleteTextCase> deleteTextCases{
    {"one_image", {"a"}, "Delete Image", "Delete nginx:latest?"},
    {"two_images", {"a", "b"}, "Delete Images", "Delete 2 images?"},
    {"the_images_vanished", {"gone"}, "Delete Images", "Delete 0 images?"},
};

INSTANTIATE_TEST_SUITE_P(Table, DeleteImagesTextTest, ::testing::ValuesIn(deleteTextCases), CaseName());

TEST_F(ImagesPageTest, ForceIsOffAtEveryOpeningOfTheDeleteConfirmation) {
    state->setDockerImages({image("a", "nginx:latest", ObjectCreatorCommand::docker)});
    state->selectImageIDs({"a"});
    ImagesListView& shown = openPage();
    // The first pass leaves force switched on and cancels, so the second would find it still on if
    // the opening did not reset it.
    for (int opening = 0; opening < 2; ++opening) {
        QTest::mouseClick(shown.actionRow()->deleteButton(), Qt::LeftButton);
        // Fetched again on each pass, because cancelling closes the dialog of the pass before.
        auto* dialog = qobject_cast<DeleteImagesConfirmationDialog*>(shown.deleteSheet()->sheet());
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(dialog->forceToggle()->isChecked());
        dialog->forceToggle()->setChecked(true);
        // The toggle writes through to the page at once, without waiting for the dialog to be
        // accepted.
        EXPECT_TRUE(shown.forceDeleteImages());
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        EXPECT_FALSE(shown.isDeleteConfirmationShown());
    }
}

TEST_F(ImagesPageTest, WhileALongActionRunsThePullSheetCanNeitherActNorBeCancelled) {
    ImagesListView& shown = openPage();
    shown.setActiveSheet(ImageActionSheet::dockerPull);
    auto* sheet = qobject_cast<ImagePullView*>(shown.sheetBinding(ImageActionSheet::dockerPull)->sheet());
    ASSERT_NE(sheet, nullptr);
    // The spaces around the reference are typed on purpose; the preview shows the command without
    // them.
    QTest::keyClicks(sheet->referenceField(), "  busybox:1  ");
    EXPECT_EQ(sheet->previewLabel()->fullText(), "docker pull busybox:1");
    EXPECT_TRUE(sheet->canPull());

    state->setIsBatchActionRunning(true);
    EXPECT_FALSE(sheet->canPull());
    EXPECT_FALSE(sheet->cancelButton()->isEnabled());
    // Only acting and cancelling are blocked, so the reference can still be edited in the
    // meantime.
    EXPECT_TRUE(sheet->referenceField()->isEnabled());
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_EQ(shown.activeSheet(), ImageActionSheet::dockerPull);
    EXPECT_TRUE(sheet->isVisible());

    state->setIsBatchActionRunning(false);
    // The same key that had no effect a moment ago now closes the sheet, which shows that the key
    // did reach it and the running batch held it back.
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_EQ(shown.activeSheet(), std::nullopt);
}

// The pull and tag sheets are at least 190 high, more than their lines need: the room left over must not gather
// into an empty band between the lines and the buttons, or below the buttons.
TEST_F(ImagesPageTest, ThePullAndTagSheetsLeaveNoEmptyBandAroundTheirButtons) {
    // The standard margin and the widest spacing between a sheet's parts (the pull sheet's).
    constexpr int widestGap = 16 + 20;
    state->setDockerImages({image("a", "nginx:latest", ObjectCreatorCommand::docker)});
    // The tag sheet needs exactly one selected image; the two pull sheets open without any.
    state->selectImageIDs({"a"});
    ImagesListView& shown = openPage();
    for (const ImageActionSheet which :
         {ImageActionSheet::containerPull, ImageActionSheet::dockerPull, ImageActionSheet::imageTag}) {
        const std::string name(imageActionSheetName(which));
        SCOPED_TRACE(name);
        shown.setActiveSheet(which);
        auto* sheet = qobject_cast<ImageReferenceSheet*>(shown.sheetBinding(which)->sheet());
        ASSERT_NE(sheet, nullptr);
        // Positions are measured below, so the sheet must be on screen and laid out first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
        saveScreenshot(*sheet, "images-sheet-" + name);
        EXPECT_GE(sheet->height(), ImageReferenceSheet::minimumHeight);

        // The divider separates the lines above it from the buttons below it, so the gaps can be
        // measured from both of its edges.
        const auto* divider = sheet->findChild<Divider*>();
        ASSERT_NE(divider, nullptr);
        // Both start at the opposite extreme, so the first line found sets them. If no line is
        // found, linesTop stays at the sheet's height and the first check below fails.
        int linesTop = sheet->height();
        int linesBottom = 0;
        // Only direct children have their geometry in the sheet's coordinates; that of nested
        // widgets is relative to their parent and could not be compared with the divider's.
        for (const QWidget* child : sheet->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child->isVisible() && child->geometry().bottom() < divider->y()) {
                linesTop = std::min(linesTop, child->y());
                // QRect::bottom() is the last row of pixels inside, so a line at y 10 with height
                // 20 has its bottom at 29, and adding 1 gives the edge at 30.
                linesBottom = std::max(linesBottom, child->geometry().bottom() + 1);
            }
        }
        const QRect buttons = sheet->actionButton()->geometry();
        // The four gaps from top to bottom: above the lines, between lines and divider, between
        // divider and button, and below the button. Spare height gathered in any of them breaks
        // its limit of 36.
        EXPECT_LE(linesTop, widestGap);
        EXPECT_LE(divider->y() - linesBottom, widestGap);
        EXPECT_LE(buttons.top() - (divider->y() + divider->height()), widestGap);
        EXPECT_LE(sheet->height() - (buttons.bottom() + 1), widestGap);
        // Closed before the next round, so each sheet opens on a page with none active.
        shown.setActiveSheet(std::nullopt);
    }
}

} // namespace
} // namespace pallinor::test
