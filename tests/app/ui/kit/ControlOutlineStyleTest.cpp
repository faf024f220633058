// The outlines of check boxes and text fields in the dark appearance, measured on the rendered pixels: each keeps
// 3:1 against what it is drawn on, on the window and on a card.
#include "app/ui/kit/ControlOutlineStyle.h"
#include "app/ui/kit/AppearancePalette.h"
#include "app/ui/kit/CardFrame.h"
#include "support/ui/Screenshot.h"
#include "support/ui/TextContrast.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace pallinor {
namespace {

// A check box and a text field are put on each of two surfaces, the dark window and a card in it,
// and all four are drawn with the style under test on top of Fusion. A single image of the window
// is taken, and an area around each outline is cut from it and measured.
TEST(ControlOutlineStyleTest, CheckBoxesAndFieldsStandOutInTheDark) {
    // Declared before the window so that it outlives it: setStyle() takes no ownership, and the
    // controls refer to this style until the window deletes them.
    ControlOutlineStyle style(QStyleFactory::create(QStringLiteral("Fusion")));
    QWidget window;
    window.setPalette(appearancePalette(ColorScheme::dark));
    auto* layout = new QVBoxLayout(&window);
    auto* card = new CardFrame(&window);
    layout->addWidget(card);
    std::vector<QCheckBox*> boxes;
    std::vector<QLineEdit*> fields;
    for (QWidget* surface : {static_cast<QWidget*>(&window), static_cast<QWidget*>(card)}) {
        auto* box = new QCheckBox(QStringLiteral("Follow"), surface);
        auto* field = new QLineEdit(surface);
        for (QWidget* control : {static_cast<QWidget*>(box), static_cast<QWidget*>(field)}) {
            // A style set on a widget is not passed on to its children, so each control gets it
            // directly.
            control->setStyle(&style);
            if (surface == card) {
                card->addItem(control);
            } else {
                layout->addWidget(control);
            }
        }
        boxes.push_back(box);
        fields.push_back(field);
    }
    window.resize(300, 220);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    test::saveScreenshot(window, "control-outlines-dark");
    const QImage image = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const auto outline = [&](const QWidget* control, QRect area) {
        // The area is given in the control's coordinates, but the image is of the whole window, so
        // it is moved by the control's position there.
        return test::measuredContrast(image, area.translated(control->mapTo(&window, QPoint(0, 0))));
    };
    for (const QCheckBox* box : boxes) {
        QStyleOptionButton option;
        option.initFrom(box);
        // The style that draws the box also tells where it is, which limits the area to the box
        // rather than the label. The 2 pixels added on each side bring in the surface that the
        // outline has to stand out from.
        const QRect indicator = style.subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        const test::AreaContrast measured = outline(box, indicator.adjusted(-2, -2, 2, 2));
        EXPECT_GE(measured.ratio, 3.0) << "check box: " << measured.text.name().toStdString() << " on "
                                       << measured.background.name().toStdString();
    }
    for (const QLineEdit* field : fields) {
        // A field's outline runs along its own edge, so here the whole field is grown by 2 pixels
        // to take in the surface.
        const test::AreaContrast measured = outline(field, field->rect().adjusted(-2, -2, 2, 2));
        EXPECT_GE(measured.ratio, 3.0) << "field: " << measured.text.name().toStdString() << " on "
                                       << measured.background.name().toStdString();
    }
}

} // namespace
} // namespace pallinor
