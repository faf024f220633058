/*
 * Reduces a pixmap to one colour and compares it with the expected one. A single pass gathers the
 * pixels that share the highest alpha, a count then picks the most frequent of them, and the
 * comparison allows for the rounding that this alpha causes.
 */
#include "support/ui/IconTint.h"

#include <QColor>
#include <QImage>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

namespace pallinor::test {

namespace {

bool isWhiteMark(QRgb pixel) {
    constexpr int nearWhite = 250;
    return qRed(pixel) >= nearWhite && qGreen(pixel) >= nearWhite && qBlue(pixel) >= nearWhite;
}

} // namespace

::testing::AssertionResult drawnIn(const QPixmap& pixmap, const QColor& color) {
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    std::vector<QRgb> mostOpaque;
    int highestAlpha = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // White marks are left out before alpha is compared, so an opaque white tick cannot
            // raise highestAlpha above that of the tinted pixels.
            if (qAlpha(pixel) == 0 || isWhiteMark(pixel) || qAlpha(pixel) < highestAlpha) {
                continue;
            }
            // A higher alpha discards what was gathered so far: alphas 90, 200, 200, 120 leave the
            // two pixels of 200.
            if (qAlpha(pixel) > highestAlpha) {
                highestAlpha = qAlpha(pixel);
                mostOpaque.clear();
            }
            mostOpaque.push_back(pixel);
        }
    }
    if (mostOpaque.empty()) {
        return ::testing::AssertionFailure() << "the symbol has no coloured pixel";
    }
    // The most frequent of them: the shades where white marks meet the colour are as opaque.
    std::map<QRgb, int> counts;
    for (const QRgb pixel : mostOpaque) {
        ++counts[pixel];
    }
    const QRgb drawn = std::max_element(counts.begin(), counts.end(), [](const auto& left, const auto& right) {
                           return left.second < right.second;
                       })->first;
    // A channel stored premultiplied by alpha a comes back within 255 / a of its value.
    const int tolerance = static_cast<int>(std::ceil(255.0 / highestAlpha));
    // highestAlpha is at least 1 here, as the empty case has returned. At 255 each channel may
    // differ by 1, at 100 by 3 (2.55 rounded up).
    if (std::abs(qRed(drawn) - color.red()) > tolerance || std::abs(qGreen(drawn) - color.green()) > tolerance ||
        std::abs(qBlue(drawn) - color.blue()) > tolerance) {
        return ::testing::AssertionFailure()
               << "drawn in " << QColor(drawn).name().toStdString() << ", not " << color.name().toStdString();
    }
    return ::testing::AssertionSuccess();
}

} // namespace pallinor::test
