// DestructiveButton: draws a push button as the destructive confirm button of a dialog: plain, on the error red
// with white text, 6 points of padding above and below and 12 at the sides, corners of radius 4. Main thread only.
//   styleAsDestructive(deleteButton);
#pragma once

#include <QColor>

class QPushButton;

namespace pallinor {

// The error red as increased contrast draws it in the light scheme, in either scheme: white text keeps 4.5:1 (AA)
// on it, which it does not on the plain red.
QColor destructiveFillColor();

void styleAsDestructive(QPushButton* button);

} // namespace pallinor
