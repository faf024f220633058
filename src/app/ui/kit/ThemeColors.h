// ThemeColors: the accessible theme of the core as Qt colours. A widget's theme follows its own palette (a dark
// window gives the dark scheme), a tinted text follows its palette's changes, and the accessibility display options
// of the one process-wide source: the desktop's settings portal in the application, every option off until one is
// set. Each change of the options reaches whoever follows them (a window whose screens take their colours as they
// are built builds them anew), then every widget of every open window as a palette change, the event on which a
// widget derives its theme colours again, so the help window and open sheets follow in place. Main thread only.
//   QColor red = errorRed(button);
//   QColor dot = toQColor(accessibleTheme(view).statusColor(AccessibleStatus::running));
//   followAccessibilityDisplayOptions(window, [window] { window->rebuild(); });
#pragma once

#include "app/model/AccessibleTheme.h"
#include "app/model/SRGBColor.h"

#include <QColor>

#include <functional>
#include <memory>
#include <string_view>

class QObject;
class QPalette;
class QWidget;

namespace pallinor {

// A theme colour as it is for a widget's palette, so whoever shows it can work it out again when that changes.
using ThemeColor = std::function<QColor(const QWidget*)>;

QColor toQColor(const SRGBColor& color);
SRGBColor toSRGBColor(const QColor& color);

// Dark when the palette's window colour is darker than mid grey. The window colour alone decides, since a
// widget's text roles may carry a tint of their own.
ColorScheme colorSchemeOf(const QPalette& palette);

// The source of the display options that every theme reads; never null. A source that reads other options than
// the one it replaces counts as a change.
void setAccessibilityDisplayOptionsSource(std::shared_ptr<const AccessibilityDisplayOptionsSource> source);
// Calls `changed` after each change of the options, for as long as `context` lives.
void followAccessibilityDisplayOptions(QObject* context, std::function<void()> changed);
// Tells every follower, and every widget as a palette change, that the source now reads other options; the source
// calls it.
void announceAccessibilityDisplayOptionsChanged();
// The desktop's reduce-motion setting: animations and transient cues give way to steady forms.
bool systemReducesMotion();

AccessibleTheme accessibleTheme(const QWidget* widget);
QColor statusColor(const QWidget* widget, AccessibleStatus status);
// statusColor for one status, as a colour to work out again.
ThemeColor statusTint(AccessibleStatus status);
// The symbol shown beside a status (a check, a warning triangle, a stop sign, a question mark).
std::string_view statusSymbolName(AccessibleStatus status);
// The red of errors and destructive buttons.
QColor errorRed(const QWidget* widget);
// The colour of a text that tells a status: the status colour as it is under increased contrast, which keeps
// 4.5:1 (AA) on the window of either scheme, where the plain green, orange and red do not. Dots and symbols keep
// statusColor.
QColor statusTextColor(const QWidget* widget, AccessibleStatus status);
// The red of error texts.
QColor errorTextRed(const QWidget* widget);
QColor secondaryTextColor(const QWidget* widget);
// The background of lists and of their header rows, and the hairline of dividers and outlines.
QColor controlBackgroundColor(const QWidget* widget);
QColor separatorColor(const QWidget* widget);
// The background of text areas showing long texts (logs).
QColor textBackgroundColor(const QWidget* widget);
// The blue of links.
QColor linkColor(const QWidget* widget);
// Draws the widget's text in `color` as it is for the widget's palette, now and after every change of that palette
// (a switch of the appearance, a move into a window of the other scheme), since the palette a widget is made with
// is seldom the one of the window it is shown in. A second call replaces the first.
void followTextColor(QWidget* widget, ThemeColor color);
// Draws the widget's text in the secondary colour.
void applySecondaryTextColor(QWidget* widget);

} // namespace pallinor
