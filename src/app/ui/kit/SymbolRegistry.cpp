/*
 * Turns symbol names into icon files under :/icons and puts them on controls. Lookups go through
 * hasSymbol, which registers the resources before it tests for the file, and symbolIcon falls back
 * to one fixed symbol when that test fails.
 */
#include "app/ui/kit/SymbolRegistry.h"

#include "app/ui/kit/AccessibilityIdentifier.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>

#include <algorithm>

// Resources of a static library are registered by hand; the name is that of the .qrc file.
static void registerIconResources() {
    // The static initialiser runs the lambda once, however often this is called. The function sits
    // outside the namespace because Q_INIT_RESOURCE declares an external function, which must be
    // found at global scope.
    static const bool registered = [] {
        Q_INIT_RESOURCE(pallinor);
        return true;
    }();
    static_cast<void>(registered);
}

namespace pallinor {

namespace {

QString iconPath(std::string_view name) {
    return QStringLiteral(":/icons/") + toQString(name) + QStringLiteral(".svg");
}

constexpr std::string_view fallbackSymbol = "questionmark.circle";

} // namespace

bool hasSymbol(std::string_view name) {
    registerIconResources();
    return !name.empty() && QFile::exists(iconPath(name));
}

std::vector<QString> knownSymbols() {
    registerIconResources();
    std::vector<QString> names;
    for (const QString& file : QDir(QStringLiteral(":/icons")).entryList({QStringLiteral("*.svg")}, QDir::Files)) {
        // Drops the four characters of ".svg": "trash.svg" becomes "trash".
        names.push_back(file.chopped(4));
    }
    std::sort(names.begin(), names.end());
    return names;
}

QIcon symbolIcon(std::string_view name) {
    return QIcon(iconPath(hasSymbol(name) ? name : fallbackSymbol));
}

QPixmap tintedSymbolPixmap(std::string_view name, int pixelSize, const QColor& tint) {
    // ARGB32 keeps colour and alpha apart, so a half-transparent edge pixel still shows its true
    // shade.
    QImage image = symbolIcon(name).pixmap(pixelSize, pixelSize).toImage().convertToFormat(QImage::Format_ARGB32);
    // The shipped icons are drawn in one grey (#6b6b70) with white marks; grey becomes the tint and the shades
    // between keep their place between the tint and white.
    const double grey = QColor(0x6b, 0x6b, 0x70).lightness();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() == 0) {
                continue;
            }
            // The base grey has a lightness of about 109, so a pixel of 182 gives 73 / 146 = 0.5
            // and lands halfway between tint and white. Pixels darker than the grey are clamped to
            // the plain tint.
            const double towardsWhite = std::clamp((pixel.lightness() - grey) / (255 - grey), 0.0, 1.0);
            QColor mixed = QColor::fromRgbF(static_cast<float>(tint.redF() + (1 - tint.redF()) * towardsWhite),
                                            static_cast<float>(tint.greenF() + (1 - tint.greenF()) * towardsWhite),
                                            static_cast<float>(tint.blueF() + (1 - tint.blueF()) * towardsWhite));
            // Keeps the icon's smooth edges; the tint's own alpha is not used.
            mixed.setAlpha(pixel.alpha());
            image.setPixelColor(x, y, mixed);
        }
    }
    return QPixmap::fromImage(image);
}

void setSymbol(QAbstractButton* button, std::string_view name) {
    button->setIcon(symbolIcon(name));
    // Stores the name asked for, even when the icon shown is the fallback.
    button->setProperty(symbolNameProperty, toQString(name));
}

void setSymbol(QAction* action, std::string_view name) {
    action->setIcon(symbolIcon(name));
    action->setProperty(symbolNameProperty, toQString(name));
}

void setSymbol(QLabel* label, std::string_view name, int pixelSize) {
    label->setPixmap(symbolIcon(name).pixmap(pixelSize, pixelSize));
    label->setProperty(symbolNameProperty, toQString(name));
}

QString symbolName(const QObject* object) {
    return object->property(symbolNameProperty).toString();
}

} // namespace pallinor
