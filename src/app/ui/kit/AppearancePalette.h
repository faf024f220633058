// AppearancePalette: the colour scheme the appearance setting gives a window: the system's (the application's
// palette), or the Fusion light or dark palette. The help window keeps the system's whatever the setting says.
// Main thread only.
//   applyAppearance(mainWindow, state.appAppearance());
#pragma once

#include "app/state/AppAppearance.h"

class QWidget;

namespace pallinor {

void applyAppearance(QWidget* window, AppAppearance appearance);

} // namespace pallinor
