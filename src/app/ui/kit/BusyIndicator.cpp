/*
 * Puts a progress bar into Qt's busy state by giving it an empty range.
 */
#include "app/ui/kit/BusyIndicator.h"

namespace pallinor {

BusyIndicator::BusyIndicator(QWidget* parent)
    : QProgressBar(parent) {
    setRange(0, 0);
    setTextVisible(false);
}

} // namespace pallinor
