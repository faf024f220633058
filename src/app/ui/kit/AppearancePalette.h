// AppearancePalette: the light and dark palettes of the application, one pair for its windows and for the
// areas that take an appearance of their own (the log area). The appearance setting gives a window the
// system's palette (the application's), or the Fusion light or the dark palette. The help window keeps the
// system's whatever the setting says. Main thread only.
//   applyAppearance(mainWindow, state.appAppearance());
//   logArea->setPalette(appearancePalette(ColorScheme::dark));
#pragma once

#include "app/model/ColorScheme.h"
#include "app/state/AppAppearance.h"

#include <QPalette>

class QWidget;

namespace pallinor {

QPalette appearancePalette(ColorScheme scheme);

void applyAppearance(QWidget* window, AppAppearance appearance);

} // namespace pallinor
