/*
 * Renders a widget to a PNG named by the caller.
 */
#include "support/ui/Screenshot.h"

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <cstdlib>

namespace pallinor::test {

std::filesystem::path screenshotFolder() {
    const char* fromCTest = std::getenv("PALLINOR_TEST_BINARY_DIR");
    // A variable that is set but empty counts as unset.
    const std::filesystem::path build = fromCTest && *fromCTest ? fromCTest : PALLINOR_BUILD_DIR;
    return build / "screenshots";
}

std::filesystem::path saveScreenshot(QWidget& widget, const std::string& name) {
    std::error_code error;
    // The error code keeps this from throwing; a missing folder then shows as a failed save.
    std::filesystem::create_directories(screenshotFolder(), error);
    const std::filesystem::path file = screenshotFolder() / (name + ".png");
    if (!widget.grab().save(QString::fromStdString(file.string()), "PNG")) {
        return {};
    }
    return file;
}

} // namespace pallinor::test
