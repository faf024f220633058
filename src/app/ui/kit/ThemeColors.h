// ThemeColors: the accessible theme of the core as Qt colours. A widget's theme follows its own palette (a dark
// window gives the dark scheme) and the accessibility display options of the one process-wide source, which
// the desktop cannot tell us, so it reports every option off unless a test or the settings replace it.
// Main thread only.
//   QColor red = errorRed(button);
//   QColor dot = toQColor(accessibleTheme(view).statusColor(AccessibleStatus::running));
#pragma once

#include "app/model/AccessibleTheme.h"
#include "app/model/SRGBColor.h"

#include <QColor>

#include <memory>
#include <string_view>

class QPalette;
class QWidget;

namespace pallinor {

QColor toQColor(const SRGBColor& color);
SRGBColor toSRGBColor(const QColor& color);

// Dark when the palette's window colour is darker than its text.
ColorScheme colorSchemeOf(const QPalette& palette);

// The source of the display options that every theme reads; never null.
void setAccessibilityDisplayOptionsSource(std::shared_ptr<const AccessibilityDisplayOptionsSource> source);

AccessibleTheme accessibleTheme(const QWidget* widget);
QColor statusColor(const QWidget* widget, AccessibleStatus status);
// The symbol shown beside a status (a check, a warning triangle, a stop sign, a question mark).
std::string_view statusSymbolName(AccessibleStatus status);
// The red of errors and destructive buttons.
QColor errorRed(const QWidget* widget);
QColor secondaryTextColor(const QWidget* widget);
// The background of lists and of their header rows, and the hairline of dividers and outlines.
QColor controlBackgroundColor(const QWidget* widget);
QColor separatorColor(const QWidget* widget);
// The background of text areas showing long texts (logs).
QColor textBackgroundColor(const QWidget* widget);
// Draws the widget's text in the secondary colour.
void applySecondaryTextColor(QWidget* widget);

} // namespace pallinor
