// PickerChoices: the choices of one picker of a form (availableOptions), kept with the names they were made from.
// A form works everything out again after each keystroke; the names are trimmed, composed and sorted again only
// when the names offered or the names in use changed. Not thread-safe: one per picker, used by its form.
//   PickerChoices networks;
//   if (networks.update({options.networkValue}, networkNames)) row->setChoices(networks.choices());
#pragma once

#include <string>
#include <vector>

namespace pallinor {

class PickerChoices {
public:
    // Makes the choices again when the names differ from the last call's; true when the choices changed (always
    // on the first call).
    bool update(std::vector<std::string> currentValues, std::vector<std::string> options);
    const std::vector<std::string>& choices() const { return choices_; }

private:
    bool made_ = false;
    std::vector<std::string> currentValues_;
    std::vector<std::string> options_;
    std::vector<std::string> choices_;
};

} // namespace pallinor
