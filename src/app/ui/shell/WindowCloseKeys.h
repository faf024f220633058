// closeOnWindowKeys: Escape and the desktop's close keys (Ctrl+W) close a secondary window, as every Linux desktop
// window closes on them; the main window keeps its own rule. The shortcuts belong to the window and go with it.
// Main thread only.
//   closeOnWindowKeys(settingsWindow);
#pragma once

class QWidget;

namespace pallinor {

void closeOnWindowKeys(QWidget* window);

} // namespace pallinor
