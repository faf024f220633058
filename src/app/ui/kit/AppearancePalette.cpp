/*
 * Builds one palette per scheme and hands it to a window. The dark one is set colour by colour on
 * each call, the light one is taken once from the Fusion style and then kept; both get their
 * selection fill from the same function. Child widgets inherit the window's palette in the roles
 * they have not set themselves.
 */
#include "app/ui/kit/AppearancePalette.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <memory>

namespace pallinor {

namespace {

// The fill of selected rows and chosen segments: dark enough that their white text keeps 4.5:1 (AA), and apart
// from the window's colour in both schemes.
QColor selectionBlue(ColorScheme scheme) {
    // White on these comes to about 6.2:1 in dark and 6.3:1 in light, so there is some room above
    // 4.5:1 but not much for a lighter blue.
    return scheme == ColorScheme::dark ? QColor(0, 92, 200) : QColor(0, 95, 184);
}

QPalette darkPalette() {
    QPalette palette;
    const QColor window(45, 45, 48);
    const QColor base(30, 30, 32);
    const QColor text(235, 235, 240);
    const QColor disabledText(130, 130, 135);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::ToolTipBase, window);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, disabledText);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    // The bevel shades follow from the window colour, whose HSV value is 48: 130 and 115 percent
    // give about 62 and 55, dividing by 1.2 and 1.5 gives 40 and 32.
    palette.setColor(QPalette::Light, window.lighter(130));
    palette.setColor(QPalette::Midlight, window.lighter(115));
    palette.setColor(QPalette::Mid, window.darker(120));
    palette.setColor(QPalette::Dark, window.darker(150));
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::Highlight, selectionBlue(ColorScheme::dark));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(64, 156, 255));
    // Has to come after the calls above: setColor without a group writes the disabled group too
    // and would undo the dimmed text.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, disabledText);
    }
    return palette;
}

QPalette lightPalette() {
    static const QPalette palette = [] {
        // The factory hands over ownership of the style; it is needed only until its palette has
        // been copied, so it is deleted when the lambda returns.
        const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        QPalette light = fusion->standardPalette();
        light.setColor(QPalette::Highlight, selectionBlue(ColorScheme::light));
        return light;
    }();
    return palette;
}

} // namespace

QPalette appearancePalette(ColorScheme scheme) {
    return scheme == ColorScheme::dark ? darkPalette() : lightPalette();
}

void applyAppearance(QWidget* window, AppAppearance appearance) {
    switch (appearance) {
    case AppAppearance::system:
        window->setPalette(QApplication::palette());
        return;
    case AppAppearance::light:
        window->setPalette(appearancePalette(ColorScheme::light));
        return;
    case AppAppearance::dark:
        window->setPalette(appearancePalette(ColorScheme::dark));
        return;
    }
}

} // namespace pallinor
