/*
 * Stops at the first entry that holds a message; an empty list gives false.
 */
#include "app/ui/runforms/model/ValidationMessage.h"

#include <algorithm>

namespace pallinor {

bool holdsMessage(const ValidationMessages& messages) {
    return std::any_of(messages.begin(), messages.end(),
                       [](const ValidationMessage& message) { return message.has_value(); });
}

} // namespace pallinor
