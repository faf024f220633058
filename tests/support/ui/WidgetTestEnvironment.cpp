/*
 * Pins what Qt and the C library read from the process in two steps. The constructor sets
 * environment variables, which must be in place before QApplication reads them, and applyLook then
 * replaces application-wide defaults.
 */
#include "support/ui/WidgetTestEnvironment.h"

#include <QApplication>
#include <QFont>
#include <QLocale>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include <cstdlib>
#include <ctime>

namespace pallinor::test {

namespace {

// setenv copies the string, so a temporary path may be passed.
void setVariable(const char* name, const std::filesystem::path& value) {
    ::setenv(name, value.c_str(), 1);
}

std::filesystem::path makeFolder(const std::filesystem::path& path) {
    std::filesystem::create_directories(path);
    // Replaces the umask-dependent mode with 0700, on the last folder only: for .local/share,
    // .local keeps its default mode.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    return path;
}

} // namespace

WidgetTestEnvironment::WidgetTestEnvironment() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::unsetenv("QT_SCALE_FACTOR");
    ::unsetenv("QT_STYLE_OVERRIDE");
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    ::setenv("LC_ALL", "C.UTF-8", 1);
    setVariable("HOME", home());
    setVariable("XDG_CONFIG_HOME", makeFolder(home() / ".config"));
    setVariable("XDG_CACHE_HOME", makeFolder(home() / ".cache"));
    setVariable("XDG_DATA_HOME", makeFolder(home() / ".local/share"));
    setVariable("XDG_RUNTIME_DIR", makeFolder(home() / "runtime"));
}

void WidgetTestEnvironment::applyLook(QApplication& application) const {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Must follow setStyle, since the palette comes from the style now active.
    QApplication::setPalette(QApplication::style()->standardPalette());
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The setters are static; the parameter only makes callers have an application first.
    static_cast<void>(application);
}

} // namespace pallinor::test
