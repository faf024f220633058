// TextStyles: the one table of the screens' text styles (title sizes, headline, body, caption, ...), each a size
// relative to the application's body font and a default weight; a style may be asked for in another weight or in
// the monospaced family. Every screen takes its fonts from here, so the sizes are decided once. Main thread only.
//   applyTextStyle(hintLabel, TextStyle::caption);
//   applyTextStyle(flagLabel, TextStyle::body, {.monospaced = true});
//   QFont title = textStyleFont(TextStyle::title2, {.weight = QFont::DemiBold});
#pragma once

#include <QFont>

#include <optional>

class QWidget;

namespace pallinor {

enum class TextStyle { largeTitle, title, title2, title3, headline, subheadline, body, callout, caption, caption2 };

struct TextStyleVariant {
    // Absent: the style's own weight (semibold for the headline, regular otherwise).
    std::optional<QFont::Weight> weight{};
    bool monospaced = false;
};

// The style's font, made from `body` (the application's font when absent), so styles never compound.
QFont textStyleFont(TextStyle style, TextStyleVariant variant = {}, std::optional<QFont> body = std::nullopt);
// Sets the style's font on the widget, made from the application's font for the widget's class.
void applyTextStyle(QWidget* widget, TextStyle style, TextStyleVariant variant = {});

} // namespace pallinor
