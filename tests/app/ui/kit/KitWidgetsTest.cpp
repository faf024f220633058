// The symbol registry, the theme colours and selection painter, the empty-state view, the inline error label and
// finding controls by identifier.
#include "app/model/SidebarItem.h"
#include "app/model/StandardColor.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/Divider.h"
#include "app/ui/kit/EmptyStateView.h"
#include "app/ui/kit/InlineErrorLabel.h"
#include "app/ui/kit/SelectionPainter.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/ThemeColors.h"
#include "support/ui/FindById.h"
#include "support/ui/Screenshot.h"

#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace pallinor {
namespace {

// Checks the shared widgets by what they draw and report: icon pixels, palette colours, geometry,
// visibility and lookup by identifier. Expected colours come partly from the theme functions and
// partly from fixed values, so both the wiring and some exact shades are pinned. The source of the
// accessibility options is shared by the whole process, so the case that replaces it also puts the
// empty one back. Cases that measure positions first wait until the window is exposed, as the
// layout has to run before geometry means anything.
TEST(SymbolRegistryTest, EveryPageAndRowSymbolHasAShippedIcon) {
    std::vector<std::string> names;
    for (SidebarItem item : allSidebarItems) {
        names.emplace_back(systemImage(item));
    }
    // The sidebar symbols follow the list of items by themselves, but these are written out by
    // hand: a symbol newly used elsewhere has to be added here to be covered.
    for (const char* name :
         {"arrow.clockwise", "play.fill", "pause.fill", "trash", "xmark", "doc.text", "info.circle",
          "square.and.arrow.up", "exclamationmark.circle", "chevron.up", "arrow.down.doc", "arrow.up.doc", "pencil",
          "globe", "chart.bar", "arrow.down.circle", "exclamationmark.circle.fill", "arrow.up.right.square"}) {
        names.emplace_back(name);
    }
    // The two faces of the logs panel's appearance button.
    names.insert(names.end(), {"sun.max", "moon"});
    for (const std::string& name : names) {
        EXPECT_TRUE(hasSymbol(name)) << name;
        // A known name proves little, since QIcon may load its file late; a file that cannot be
        // read shows itself as a null pixmap.
        EXPECT_FALSE(symbolIcon(name).pixmap(16, 16).isNull()) << name << ": the SVG icon plug-in must load it";
    }
}

TEST(SymbolRegistryTest, AControlKeepsItsSymbolNameAndAnUnknownNameStillShowsAnIcon) {
    QPushButton button;
    setSymbol(&button, "trash");
    EXPECT_EQ(symbolName(&button), "trash");
    EXPECT_FALSE(hasSymbol("no.such.symbol"));
    setSymbol(&button, "no.such.symbol");
    // The control reports the name it was asked for, not that of the icon shown in its place.
    EXPECT_EQ(symbolName(&button), "no.such.symbol");
    EXPECT_FALSE(button.icon().isNull());
}

TEST(SymbolRegistryTest, ATintedSymbolTakesTheColourInPlaceOfItsGrey) {
    const QColor green(40, 205, 65);
    const QImage image = tintedSymbolPixmap("circle.fill", 24, green).toImage();
    // In a 24-pixel image (12, 12) is the middle of the disc, and (0, 0) is a corner outside it
    // that must stay transparent.
    EXPECT_EQ(image.pixelColor(12, 12).rgb(), green.rgb());
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
}

TEST(ThemeColorsTest, ColoursFollowTheWidgetsPaletteAndTheDisplayOptions) {
    QWidget widget;
    // Relies on the application's palette being light when the case starts.
    EXPECT_EQ(colorSchemeOf(widget.palette()), ColorScheme::light);
    QPalette dark = widget.palette();
    // The scheme is taken from the palette's colours, so a dark window colour with light text is
    // enough to switch it.
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    widget.setPalette(dark);
    EXPECT_EQ(colorSchemeOf(widget.palette()), ColorScheme::dark);
    EXPECT_EQ(errorRed(&widget), toQColor(accessibleTheme(&widget).statusColor(AccessibleStatus::unavailable)));

    struct Contrast final : AccessibilityDisplayOptionsSource {
        AccessibilityDisplayOptions read() const override { return {true, false, false}; }
    };
    setAccessibilityDisplayOptionsSource(std::make_shared<Contrast>());
    // The same red that errorTextRed gives on a dark palette further down.
    EXPECT_EQ(errorRed(&widget), toQColor(SRGBColor{1, 0.36, 0.32}));
    // Left in place, the contrast source would colour later cases too. The checks above are EXPECT
    // and not ASSERT, so a failure still reaches this line.
    setAccessibilityDisplayOptionsSource(std::make_shared<NoAccessibilityDisplayOptions>());
}

// A caption is made before it has a window, under the application's light palette: it must still read as the
// secondary text of the window it lands in, and of the window's next appearance.
TEST(ThemeColorsTest, ATintedTextFollowsThePaletteOfItsWindow) {
    // The labels start without a parent; the window's layout takes them over below, and the window
    // then deletes them.
    auto* caption = new QLabel(QStringLiteral("API mode powers the container system"));
    applySecondaryTextColor(caption);
    auto* error = new QLabel(QStringLiteral("Copy failed"));
    // Passes the function and not a colour, so that the colour can be worked out again when the
    // palette changes.
    followTextColor(error, &errorTextRed);
    EXPECT_EQ(caption->palette().color(QPalette::WindowText),
              toQColor(standardColor(StandardColor::secondaryText, ColorScheme::light)));

    QWidget window;
    QPalette dark = window.palette();
    dark.setColor(QPalette::Window, QColor(45, 45, 48));
    dark.setColor(QPalette::WindowText, QColor(235, 235, 240));
    // The window is dark before the labels join it, so their colours have to change on getting a
    // new parent, not just on a later palette change.
    window.setPalette(dark);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(caption);
    layout->addWidget(error);
    EXPECT_EQ(caption->palette().color(QPalette::WindowText),
              toQColor(standardColor(StandardColor::secondaryText, ColorScheme::dark)));
    EXPECT_EQ(error->palette().color(QPalette::WindowText), toQColor(SRGBColor{1, 0.36, 0.32}));

    // Qt derives a whole palette from this one light grey, with dark text to match. This time the
    // labels are already in the window when it changes.
    window.setPalette(QPalette(QColor(239, 239, 239)));
    EXPECT_EQ(caption->palette().color(QPalette::WindowText),
              toQColor(standardColor(StandardColor::secondaryText, ColorScheme::light)));
    EXPECT_EQ(error->palette().color(QPalette::WindowText), toQColor(SRGBColor{0.72, 0, 0}));
}

TEST(SelectionPainterTest, ASelectedRowUnderIncreasedContrastGetsAnOutlineAndAnEdgeBar) {
    AccessibleTheme theme;
    theme.increaseContrast = true;
    const QColor accent(0, 122, 255);
    QImage image(40, 20, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the pixels are read and before a second painter
        // opens on the same image.
        QPainter painter(&image);
        SelectionPainter::paint(painter, QRectF(0, 0, 40, 20),
                                SelectionPainter::decoration(theme, true, accent, Qt::white));
    }
    // (20, 0) lies on the top edge, halfway along; (2, 10) lies at the left edge, halfway down.
    EXPECT_EQ(image.pixelColor(20, 0).rgb(), accent.rgb()) << "the outline";
    EXPECT_EQ(image.pixelColor(2, 10).rgb(), accent.rgb()) << "the edge bar";
    const QColor middle = image.pixelColor(20, 10);
    EXPECT_NE(middle.rgb(), accent.rgb());
    // The accent has no red at all, so even a faint layer of it over white brings the red channel
    // below 255.
    EXPECT_LT(middle.red(), 255) << "the faint accent fill";

    image.fill(Qt::white);
    {
        QPainter painter(&image);
        SelectionPainter::paint(painter, QRectF(0, 0, 40, 20),
                                SelectionPainter::decoration(theme, false, accent, QColor(240, 240, 240)));
    }
    // The pixel that carried the outline now has the plain row background, though the theme still
    // asks for more contrast.
    EXPECT_EQ(image.pixelColor(20, 0), QColor(240, 240, 240));
}

TEST(EmptyStateViewTest, CentresItsPartsAndWrapsALongMessageWithinItsWidth) {
    std::string message;
    // Twelve sentences of 42 characters make 504, far more than one line can hold.
    for (int i = 0; i < 12; ++i) {
        message.append("A sentence that says why nothing is here. ");
    }
    EmptyStateView view("No Containers", "shippingbox", message);
    view.resize(900, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_EQ(symbolName(view.symbolLabel()), "shippingbox");
    EXPECT_EQ(view.titleLabel()->text(), "No Containers");
    const QRect text = view.messageLabel()->geometry();
    // The view is 900 wide, so it is the message's own limit that makes it wrap.
    EXPECT_LE(text.width(), EmptyStateView::messageMaximumWidth);
    EXPECT_GT(text.height(), 3 * view.messageLabel()->fontMetrics().height()) << "wrapped onto several lines";
    EXPECT_NEAR(text.center().x(), view.width() / 2, 2);
    const int above = view.symbolLabel()->geometry().top();
    const int below = view.height() - text.bottom();
    // Equal space above the symbol and below the message means that the parts are centred as one
    // group. QRect::bottom() is the last row inside the rectangle, which alone makes a difference
    // of 1.
    EXPECT_NEAR(above, below, 4);
    test::saveScreenshot(view, "empty-state-view");
}

TEST(DividerTest, ABorderSitsFlushBelowOrRightOfItsViewInTheViewsOldPlace) {
    for (const bool right : {false, true}) {
        QWidget screen;
        screen.resize(400, 300);
        auto* layout = new QVBoxLayout(&screen);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* view = new QListWidget(&screen);
        // The returned widget wraps the view and must go into the layout in its stead; the view
        // becomes its child.
        QWidget* bordered = right ? borderRight(view) : borderBottom(view);
        layout->addWidget(bordered);
        screen.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
        EXPECT_EQ(bordered->parentWidget(), &screen);
        EXPECT_EQ(view->parentWidget(), bordered);
        auto* line = bordered->findChild<Divider*>();
        ASSERT_NE(line, nullptr);
        if (right) {
            EXPECT_EQ(line->width(), 1);
            EXPECT_EQ(line->height(), bordered->height());
            // QRect::right() is the last column inside the rectangle. In a screen 400 wide the
            // view covers columns 0 to 398, and the line takes column 399.
            EXPECT_EQ(line->x(), view->geometry().right() + 1);
        } else {
            EXPECT_EQ(line->height(), 1);
            EXPECT_EQ(line->width(), bordered->width());
            EXPECT_EQ(line->y(), view->geometry().bottom() + 1);
        }
    }
}

TEST(InlineErrorLabelTest, ShowsOnlyWhileThereIsAMessage) {
    QWidget form;
    auto* label = new InlineErrorLabel(&form);
    // With the form shown first, isVisible depends on the label alone; under a hidden form it
    // would be false even with a message.
    form.show();
    EXPECT_FALSE(label->isVisible());
    label->setMessage("Name cannot be empty");
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->palette().color(QPalette::WindowText), errorTextRed(label));
    label->setMessage(std::nullopt);
    EXPECT_FALSE(label->isVisible());
}

TEST(FindByIdTest, FindsWidgetsByObjectNameFirstThenRowsByTheirRole) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* button = new QPushButton("Delete");
    setAccessibilityIdentifier(button, "containers.delete");
    auto* list = new QListWidget;
    // A list item is no widget and has no object name, so its identifier is kept as item data
    // under a role of its own.
    auto* row = new QListWidgetItem("web", list);
    row->setData(accessibilityIdentifierRole, "container.row.web");
    layout->addWidget(button);
    layout->addWidget(list);
    window.show();

    EXPECT_EQ(button->accessibleName(), "containers.delete");
    EXPECT_EQ(test::findWidgetById<QPushButton>("containers.delete", &window), button);
    // Without a root the search covers all windows, so an identifier should be unique among the
    // open ones.
    EXPECT_EQ(test::findWidgetById<QPushButton>("containers.delete"), button) << "searching every window";
    const test::FoundById found = test::findById("container.row.web", &window);
    // A row is reported as its view and model index in an optional, which stays empty when nothing
    // has the identifier.
    ASSERT_TRUE(found.item);
    EXPECT_EQ(found.item->view, list);
    EXPECT_EQ(found.item->index.row(), list->row(row));
    EXPECT_FALSE(test::findById("container.row.none", &window));
}

} // namespace
} // namespace pallinor
