// Every text of every page, of the settings window and of the help window meets AA contrast against what it is
// drawn on, in the light and the dark appearance, measured on the rendered pixels at the window's own size; the
// Stats axes are measured in the strips beside and under the plot, where only their labels are drawn.
#include "app/model/ColorScheme.h"
#include "app/ui/containers/ContainerActionRow.h"
#include "app/ui/images/ImageActionRow.h"
#include "app/ui/kit/AppearancePalette.h"
#include "app/ui/panels/StatsChartCard.h"
#include "app/ui/settings/SegmentedPicker.h"
#include "app/ui/shell/HelpSearchNavigation.h"
#include "app/ui/shell/HelpWindow.h"
#include "app/ui/shell/MainWindow.h"
#include "app/ui/shell/MenuPresentationState.h"
#include "app/ui/shell/SettingsWindow.h"
#include "support/CapturedLog.h"
#include "support/ui/FindById.h"
#include "support/ui/Screenshot.h"
#include "support/ui/TextContrast.h"

#include "app/settings/InMemoryUserDefaults.h"
#include "app/state/AppStateTestSupport.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <tuple>

namespace pallinor {
namespace {

// Renders windows to images and fails where a text's measured colours stand out too little from
// what is behind them. For pages, sheets and settings the tests set an appearance on a state built
// from a diagnostics fixture, show the window and wait until it is exposed, since the measurements
// need drawn pixels. expectReadable then saves a picture and reports each unreadable text. Sheets
// are also checked for a background and fields that match their window, charts for their axis
// labels, and the segmented picker for a chosen segment that stands out.
struct ContrastRow {
    SidebarItem page;
    AppAppearance appearance;
};

// Serves both as the test's name and as part of the screenshot's, so a failing case can be matched
// to its picture. GoogleTest needs the names to be unique and made of letters, digits and
// underscores.
std::string contrastRowName(const ::testing::TestParamInfo<ContrastRow>& info) {
    return std::string(rawValue(info.param.page)) + "_" + std::string(rawValue(info.param.appearance));
}

void expectReadable(QWidget& window, const std::string& name) {
    // Saved before measuring, so that a picture exists for failing windows too.
    test::saveScreenshot(window, "contrast-" + name);
    for (const test::TextContrastFinding& finding : test::unreadableTexts(window)) {
        // Does not stop the test: one run lists all the findings of a window.
        ADD_FAILURE() << name << ": " << finding.describe();
    }
}

// The strips left of and under a chart's plot hold only the axis labels.
void expectReadableAxes(QWidget& window, const std::string& name) {
    // The window is grabbed once, and the strips of each chart are measured in that one image.
    // They therefore have to be in the window's coordinates, not the chart view's.
    const QImage image = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (StatsChartCard* card : window.findChildren<StatsChartCard*>()) {
        QChartView* view = card->chartView();
        // A chart that is not shown is missing from the grab, and its strips would measure
        // whatever is drawn there instead.
        if (!view->isVisibleTo(&window)) {
            continue;
        }
        const QRect plot = view->mapFromScene(view->chart()->plotArea()).boundingRect();
        const QPoint origin = view->mapTo(&window, QPoint(0, 0));
        // The strips stop two pixels short of the plot to keep its edge out. For a plot at (50,
        // 10) sized 300 by 100 in a view 140 high, bottom() is 109: the value strip is 48 wide
        // beginning at x 0, and the time strip covers rows 111 to 139.
        const QRect valueAxis = QRect(0, plot.top(), plot.left() - 2, plot.height()).translated(origin);
        const QRect timeAxis =
            QRect(plot.left(), plot.bottom() + 2, plot.width(), view->height() - plot.bottom() - 2).translated(origin);
        for (const QRect& strip : {valueAxis, timeAxis}) {
            const test::AreaContrast measured = test::measuredContrast(image, strip);
            // 4.5 to 1 is the AA minimum for text of normal size.
            EXPECT_GE(measured.ratio, 4.5) << name << ": axis labels " << measured.text.name().toStdString() << " on "
                                           << measured.background.name().toStdString();
        }
    }
}

// The window's state and what its menus need, for one row of cases.
template<class Row>
class ContrastFixture : public test::AppStateTest, public ::testing::WithParamInterface<Row> {
protected:
    void TearDown() override { drain(*state); }

    // Owned by the fixture, like the menu state, navigation and log: the windows built on them are
    // locals of the test body and are gone before TearDown drains the state.
    std::unique_ptr<AppState> state = makeState(UITestFixture::phase5cDiagnostics);
    MenuPresentationState menuState;
    HelpSearchNavigation navigation;
    test::CapturedLog log;
};

class ReadableContrastTest : public ContrastFixture<ContrastRow> {};

TEST_P(ReadableContrastTest, EveryTextOfThePageMeetsAA) {
    const ContrastRow& row = GetParam();
    state->setAppAppearance(row.appearance);
    // Get Started is a page of the sidebar only while its preview is on; otherwise its screen stays empty.
    state->setFirstRunPreviewEnabled(row.page == SidebarItem::firstRunPreview);
    // The page is chosen before the window is built, so the window opens on it.
    state->setSelectedMenu(row.page);
    MainWindow window(*state, std::make_shared<InMemoryUserDefaults>(), false,
                      PallinorCommands{menuState, navigation, {}, {}, {}, nullptr, log.logger()});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // An exposed window need not have finished all its layout and painting; the short wait lets
    // the rest happen before pixels are read.
    QTest::qWait(50);
    const std::string name = contrastRowName({row, 0});
    expectReadable(window, name);
    expectReadableAxes(window, name);
}

// Pairs each sidebar page with both appearances. A page added to allSidebarItems is covered
// without a change here.
std::vector<ContrastRow> everyPageInBothAppearances() {
    std::vector<ContrastRow> rows;
    for (const SidebarItem page : allSidebarItems) {
        for (const AppAppearance appearance : {AppAppearance::light, AppAppearance::dark}) {
            rows.push_back({page, appearance});
        }
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Pages, ReadableContrastTest, ::testing::ValuesIn(everyPageInBothAppearances()),
                         contrastRowName);

struct SheetContrastRow {
    const char* name;
    SidebarItem page;
    // Brings up the sheet once the window is shown, through the state or by clicking the button a
    // user would.
    std::function<void(AppState&, MainWindow&)> open;
};

// Sheets are windows of their own: they must take the appearance of the window they are over, and so must what a
// sheet draws on fields of its own.
const SheetContrastRow sheetRows[] = {
    {"deleteContainers", SidebarItem::containers,
     [](AppState& state, MainWindow&) {
         // The selection comes first, because the confirmation is about the containers selected at
         // that moment. The ID has to be one the diagnostics fixture contains.
         state.setSelectedContainerIDs({"diagnostics-container-0001"});
         state.setShowDeleteConfirmation(true);
     }},
    {"pruneStopped", SidebarItem::containers,
     [](AppState& state, MainWindow& window) {
         state.setSelectedContainerIDs({});
         // Lets the action row catch up with the changed selection before the click: click() does
         // nothing on a button that is still disabled.
         QCoreApplication::processEvents();
         window.findChild<ContainerActionRow*>()->pruneButton()->click();
     }},
    {"tagImage", SidebarItem::images,
     [](AppState& state, MainWindow& window) {
         state.selectImageIDs({"diagnostics-docker-image-id"});
         QCoreApplication::processEvents();
         window.findChild<ImageActionRow*>()->tagButton()->click();
     }},
    {"newEnvironment", SidebarItem::env,
     [](AppState&, MainWindow& window) {
         test::findWidgetById<QPushButton>(QStringLiteral("env.create"), &window)->click();
     }},
};

class SheetContrastTest : public ContrastFixture<std::tuple<int, AppAppearance>> {};

TEST_P(SheetContrastTest, EveryTextOfTheSheetMeetsAA) {
    // The parameter carries only an index into sheetRows; the row supplies the page, the opener
    // and the name.
    const auto [index, appearance] = GetParam();
    const SheetContrastRow& row = sheetRows[index];
    state->setAppAppearance(appearance);
    state->setSelectedMenu(row.page);
    MainWindow window(*state, std::make_shared<InMemoryUserDefaults>(), false,
                      PallinorCommands{menuState, navigation, {}, {}, {}, nullptr, log.logger()});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    row.open(*state, window);
    QCoreApplication::processEvents();
    QDialog* sheet = nullptr;
    for (QDialog* dialog : window.findChildren<QDialog*>()) {
        // Hidden dialogs are passed over; if several are visible, the last one found is used.
        sheet = dialog->isVisible() ? dialog : sheet;
    }
    ASSERT_NE(sheet, nullptr) << row.name;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    const std::string name = std::string("sheet-") + row.name + "_" + std::string(rawValue(appearance));
    expectReadable(*sheet, name);
    // The colour the sheet should have is taken from the palette of the chosen appearance, not
    // from the window, so a sheet and window that are wrong in the same way still fail.
    const QColor expected =
        appearancePalette(appearance == AppAppearance::dark ? ColorScheme::dark : ColorScheme::light)
            .color(QPalette::Window);
    // The strip along its top edge, inside its margin, shows only the sheet's own background.
    const QImage image = sheet->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QColor drawn = test::measuredContrast(image, QRect(0, 0, sheet->width(), 12)).background;
    // Equal colours have a ratio of 1; the margin up to 1.05 allows for tiny differences in
    // drawing.
    EXPECT_LT(test::contrastRatio(drawn, expected), 1.05)
        << name << ": the sheet is drawn on " << drawn.name().toStdString() << ", its window on "
        << expected.name().toStdString();
    // Its fields too: a field cut off from the sheet's palette stays light in the dark.
    const bool dark = appearance == AppAppearance::dark;
    for (QWidget* field : sheet->findChildren<QWidget*>()) {
        auto* scrolled = qobject_cast<QAbstractScrollArea*>(field);
        if (!field->isVisible() || (!scrolled && !qobject_cast<QLineEdit*>(field))) {
            continue;
        }
        // A scroll area paints its content on its viewport, so that is the surface to measure; a
        // line edit is measured itself.
        QWidget* surface = scrolled ? scrolled->viewport() : field;
        const QColor fill =
            test::measuredContrast(image, QRect(surface->mapTo(sheet, QPoint(0, 0)), surface->size())).background;
        // Compares in both directions: a light fill in the dark appearance fails, and so does a
        // dark one in the light. 128 is the middle of the lightness scale.
        EXPECT_EQ(fill.lightness() < 128, dark)
            << name << ": " << field->metaObject()->className() << " \"" << field->objectName().toStdString()
            << "\" on " << fill.name().toStdString();
    }
    // Closes the sheet while its window, a local of this test, still exists.
    sheet->reject();
}

// Four sheets in two appearances make eight tests. The range follows the size of the table, so a
// new row is picked up by itself.
INSTANTIATE_TEST_SUITE_P(Sheets, SheetContrastTest,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(sheetRows))),
                                            ::testing::Values(AppAppearance::light, AppAppearance::dark)),
                         [](const ::testing::TestParamInfo<std::tuple<int, AppAppearance>>& row) {
                             return std::string(sheetRows[std::get<0>(row.param)].name) + "_" +
                                    std::string(rawValue(std::get<1>(row.param)));
                         });

class OtherWindowsContrastTest : public test::AppStateTest, public ::testing::WithParamInterface<AppAppearance> {
protected:
    void TearDown() override {
        // The application's palette is shared by the whole process; left dark, it would carry over
        // into the tests that run after this one.
        QApplication::setPalette(systemPalette);
        drain(*state);
    }

    std::unique_ptr<AppState> state = makeState(UITestFixture::phase5cDiagnostics);
    // Taken when the fixture is constructed, before a test can replace the palette.
    const QPalette systemPalette = QApplication::palette();
};

TEST_P(OtherWindowsContrastTest, TheSettingsWindowInTheChosenAppearance) {
    state->setAppAppearance(GetParam());
    SettingsWindow window(*state);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    expectReadable(window, "settings-" + std::string(rawValue(GetParam())));
}

// The help window follows the system's appearance, not the setting: here the system's palette is made dark.
TEST_P(OtherWindowsContrastTest, TheHelpWindowInTheSystemsAppearance) {
    QApplication::setPalette(
        appearancePalette(GetParam() == AppAppearance::dark ? ColorScheme::dark : ColorScheme::light));
    HelpSearchNavigation navigation;
    HelpWindow window(navigation);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    expectReadable(window, "help-" + std::string(rawValue(GetParam())));
}

// Also covers the picker test further down: GoogleTest expands the suite once all tests are
// registered, so the order in the source does not matter.
INSTANTIATE_TEST_SUITE_P(Appearances, OtherWindowsContrastTest,
                         ::testing::Values(AppAppearance::light, AppAppearance::dark),
                         [](const ::testing::TestParamInfo<AppAppearance>& appearance) {
                             return std::string(rawValue(appearance.param));
                         });

// The chosen segment stands apart from the others by its fill, in both appearances.
TEST_P(OtherWindowsContrastTest, TheChosenSegmentStandsOutFromTheOthers) {
    QWidget window;
    window.setPalette(appearancePalette(GetParam() == AppAppearance::dark ? ColorScheme::dark : ColorScheme::light));
    auto* picker = new SegmentedPicker(QStringLiteral("Appearance"), {"System", "Light", "Dark"}, &window);
    // Chooses "Dark", the last segment. "Light", at index 1, is what it is compared with below.
    picker->setSelectedIndex(2);
    window.resize(420, 60);
    // No layout manages the picker, so it has to be given the window's size by hand.
    picker->resize(420, 60);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    test::saveScreenshot(window, "segments-" + std::string(rawValue(GetParam())));
    const QImage image = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // findChildren returns direct children in the order they were added, which the indexes below
    // take to be the order of the titles.
    const auto segments = picker->findChildren<QAbstractButton*>();
    ASSERT_EQ(segments.size(), 3);
    const auto fill = [&](const QAbstractButton* segment) {
        return test::measuredContrast(image, QRect(segment->mapTo(&window, QPoint(0, 0)), segment->size()));
    };
    const test::AreaContrast chosen = fill(segments[2]);
    const test::AreaContrast other = fill(segments[1]);
    // Two separate demands: the fills must differ by at least 1.5 to 1 for the choice to be seen,
    // and the title must still reach 4.5 on the chosen fill.
    EXPECT_GE(test::contrastRatio(chosen.background, other.background), 1.5)
        << chosen.background.name().toStdString() << " against " << other.background.name().toStdString();
    EXPECT_GE(chosen.ratio, 4.5) << "its title";
}

} // namespace
} // namespace pallinor
