// WidgetTestEnvironment: the fixed surroundings of every widget test, so layouts, colours and texts are the same on
// every machine: the offscreen platform, TZ=UTC, a C.UTF-8 locale and a temporary HOME with its own XDG folders
// (nothing a test does reaches the user's settings, caches or keyring), then, once the application object exists,
// the Fusion style with its standard palette, the DejaVu Sans font and the English (US) locale.
//   WidgetTestEnvironment environment;        // before the QApplication
//   QApplication application(argc, argv);
//   environment.applyLook(application);
#pragma once

#include "support/TemporaryDirectory.h"

#include <filesystem>

class QApplication;

namespace pallinor::test {

class WidgetTestEnvironment {
public:
    WidgetTestEnvironment();

    void applyLook(QApplication& application) const;
    const std::filesystem::path& home() const { return home_.path(); }

private:
    TemporaryDirectory home_;
};

} // namespace pallinor::test
