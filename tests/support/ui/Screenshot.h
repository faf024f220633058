// Screenshot: saves what a widget shows (grab()) as a PNG under the build folder, in screenshots/, so a run leaves
// pictures of its screens behind as artefacts. The folder is $PALLINOR_TEST_BINARY_DIR (set by CTest), else the
// build folder the tests were built in. Main thread only.
//   std::filesystem::path file = saveScreenshot(window, "main-window-containers");
#pragma once

#include <filesystem>
#include <string>

class QWidget;

namespace pallinor::test {

std::filesystem::path screenshotFolder();
// Returns the file written; an empty path when saving failed.
std::filesystem::path saveScreenshot(QWidget& widget, const std::string& name);

} // namespace pallinor::test
