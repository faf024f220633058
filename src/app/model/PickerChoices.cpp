#include "app/model/PickerChoices.h"

#include "app/model/FormValidation.h"

#include <utility>

namespace pallinor {

bool PickerChoices::update(std::vector<std::string> currentValues, std::vector<std::string> options) {
    // Without made_, a first call with two empty lists would match the empty members and report no
    // change.
    if (made_ && currentValues == currentValues_ && options == options_) {
        return false;
    }
    std::vector<std::string> choices = availableOptions(currentValues, options);
    // Compared before the move below replaces the old choices; different names can still yield
    // equal choices, which returns false.
    const bool changed = !made_ || choices != choices_;
    made_ = true;
    currentValues_ = std::move(currentValues);
    options_ = std::move(options);
    choices_ = std::move(choices);
    return changed;
}

} // namespace pallinor
