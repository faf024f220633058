#include "app/ui/kit/TextStyles.h"

#include <QApplication>
#include <QFontDatabase>
#include <QWidget>

#include <array>

namespace pallinor {

namespace {

struct StyleMetrics {
    double scale; // of the body font's point size
    QFont::Weight weight;
};

// Proportions of the desktop's type ramp around a body size; the two captions keep the sizes the screens have
// always drawn them in.
constexpr std::array<StyleMetrics, 10> styleMetrics{{
    {2.0, QFont::Normal},   // largeTitle
    {1.7, QFont::Normal},   // title
    {1.3, QFont::Normal},   // title2
    {1.15, QFont::Normal},  // title3
    {1.0, QFont::DemiBold}, // headline
    {0.92, QFont::Normal},  // subheadline
    {1.0, QFont::Normal},   // body
    {0.95, QFont::Normal},  // callout
    {0.85, QFont::Normal},  // caption
    {0.8, QFont::Normal},   // caption2
}};

} // namespace

QFont textStyleFont(TextStyle style, TextStyleVariant variant, std::optional<QFont> body) {
    const StyleMetrics& metrics = styleMetrics.at(static_cast<std::size_t>(style));
    const QFont base = body ? *body : QApplication::font();
    QFont font = variant.monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : base;
    font.setPointSizeF(base.pointSizeF() * metrics.scale);
    font.setWeight(variant.weight.value_or(metrics.weight));
    return font;
}

void applyTextStyle(QWidget* widget, TextStyle style, TextStyleVariant variant) {
    widget->setFont(textStyleFont(style, variant, QApplication::font(widget)));
}

} // namespace pallinor
