// DestructiveButton: draws a push button as the destructive confirm button of a dialog: plain, on the error red
// with white text, 6 points of padding above and below and 12 at the sides, corners of radius 4. Main thread only.
//   styleAsDestructive(deleteButton);
#pragma once

class QPushButton;

namespace pallinor {

void styleAsDestructive(QPushButton* button);

} // namespace pallinor
