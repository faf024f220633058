/*
 * Supplies a source that consults nothing and returns default options each time.
 */
#include "app/model/AccessibilityDisplayOptions.h"

namespace pallinor {

AccessibilityDisplayOptions NoAccessibilityDisplayOptions::read() const {
    return {};
}

} // namespace pallinor
