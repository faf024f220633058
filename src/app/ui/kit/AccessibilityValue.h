// AccessibilityValue: the value an assistive technology reads out for a control after its name ("Selected" for a
// selected row), which Qt offers only to controls that hold a value of their own. The text is kept on the widget
// and read by an accessible interface of ours that this file installs for widgets carrying one. It serves widgets of
// the application's own classes (a class with Q_OBJECT of its own): the toolkit's interfaces of its own widgets
// come first. Set it before the widget is first asked for, and after every change. Main thread only.
//   setAccessibilityValue(row, "Selected");
//   QAccessible::queryAccessibleInterface(row)->text(QAccessible::Value);   // "Selected"
#pragma once

#include <QString>

class QWidget;

namespace pallinor {

void setAccessibilityValue(QWidget* widget, const QString& value);
// The value set on the widget, or an empty text.
QString accessibilityValue(const QWidget* widget);

} // namespace pallinor
