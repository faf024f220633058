// ScopedDisplayOptions: the process-wide accessibility options (display options and reduce motion) fixed at chosen
// values while it lives, every option off again when it goes; both changes reach the followers of the options.
//   const ScopedDisplayOptions steady({.reduceMotion = true});
#pragma once

#include "app/model/AccessibilityDisplayOptions.h"
#include "app/ui/kit/ThemeColors.h"

#include <memory>

namespace pallinor::test {

class ScopedDisplayOptions {
public:
    explicit ScopedDisplayOptions(AccessibilityDisplayOptions options) {
        setAccessibilityDisplayOptionsSource(std::make_shared<Fixed>(options));
    }
    ~ScopedDisplayOptions() { setAccessibilityDisplayOptionsSource(std::make_shared<NoAccessibilityDisplayOptions>()); }
    ScopedDisplayOptions(const ScopedDisplayOptions&) = delete;
    ScopedDisplayOptions& operator=(const ScopedDisplayOptions&) = delete;

private:
    struct Fixed final : AccessibilityDisplayOptionsSource {
        explicit Fixed(AccessibilityDisplayOptions chosen)
            : options(chosen) {}
        AccessibilityDisplayOptions read() const override { return options; }
        AccessibilityDisplayOptions options;
    };
};

} // namespace pallinor::test
