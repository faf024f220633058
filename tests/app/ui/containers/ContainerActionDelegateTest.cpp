// The Action column's button stays visible on the selection's fill, in both appearances: its symbol is measured
// on the rendered pixels of a selected row against the fill around it.
#include "app/ui/containers/ContainerActionDelegate.h"
#include "app/ui/containers/ContainerTableModel.h"
#include "app/ui/kit/AppearancePalette.h"
#include "support/ui/Screenshot.h"
#include "support/ui/TextContrast.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace pallinor::test {
namespace {

class ContainerActionDelegateTest : public ::testing::TestWithParam<ColorScheme> {};

TEST_P(ContainerActionDelegateTest, TheSymbolOfASelectedRowStandsOutFromTheSelection) {
    // The model is declared before the table so that it outlives the view that points to it.
    QStandardItemModel model(2, 1);
    for (int row = 0; row < 2; ++row) {
        model.setData(model.index(row, 0), QStringLiteral("pause.fill"), ContainerTableModel::actionSymbolRole);
        model.setData(model.index(row, 0), true, ContainerTableModel::actionEnabledRole);
    }
    QTableView table;
    table.setPalette(appearancePalette(GetParam()));
    table.setModel(&model);
    // A view does not take ownership of its delegate, so the table is passed as the parent that
    // deletes it.
    table.setItemDelegateForColumn(0, new ContainerActionDelegate(&table));
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    table.verticalHeader()->setDefaultSectionSize(30);
    table.resize(200, 120);
    // Row 1 is selected and row 0 is left unselected with the same symbol.
    table.selectRow(1);
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    saveScreenshot(table,
                   std::string("action-symbol-selected-") + (GetParam() == ColorScheme::dark ? "dark" : "light"));

    // The viewport is grabbed, not the whole table, because visualRect gives the cell in viewport
    // coordinates. A grab that included the headers would shift the cell away from its pixels.
    const QImage image = table.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect cell = table.visualRect(model.index(1, 0));
    // The measured square is 8 pixels wider than the symbol, which leaves 4 pixels of the fill on
    // each side once it is centred in the cell.
    const int side = ContainerActionDelegate::symbolSize + 8;
    QRect around(0, 0, side, side);
    around.moveCenter(cell.center());
    const AreaContrast measured = measuredContrast(image, around);
    // Checks first that the background found is practically the palette's highlight colour.
    // Without this a row drawn unselected could pass the contrast check below for the wrong
    // reason.
    EXPECT_LT(contrastRatio(measured.background, table.palette().color(QPalette::Highlight)), 1.05)
        << "measured on the selection, not on " << measured.background.name().toStdString();
    EXPECT_GE(measured.ratio, 3.0) << measured.text.name().toStdString() << " on "
                                   << measured.background.name().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Appearances, ContainerActionDelegateTest,
                         ::testing::Values(ColorScheme::light, ColorScheme::dark),
                         [](const ::testing::TestParamInfo<ColorScheme>& scheme) {
                             // Names each run after its appearance, so a failure tells which
                             // palette it came from.
                             return std::string(scheme.param == ColorScheme::dark ? "dark" : "light");
                         });

} // namespace
} // namespace pallinor::test
