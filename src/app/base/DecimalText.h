// DecimalText: a number written with a fixed count of decimals and a point as the separator, whatever locale the
// process runs in (the Qt application adopts the desktop's, and printf's "%f" would follow it). Pure, thread-safe.
//   fixedDecimalText(1.5, 2);     // "1.50", also under a comma-decimal locale
//   fixedDecimalText(-0.04, 1);   // "-0.0"
#pragma once

#include <string>

namespace pallinor {

std::string fixedDecimalText(double value, int decimals);

} // namespace pallinor
