// AccessibilityDisplayOptions: the three display options of the system that the theme follows, and the source
// they are read from. The desktop has no common place for them, so the default source reads nothing and
// reports every option off; tests and later platform code supply their own source.
// A source is read on the main thread each time a theme is built; it keeps nothing between reads.
//   NoAccessibilityDisplayOptions none;
//   AccessibleTheme theme = AccessibleTheme::current(none, ColorScheme::dark);
#pragma once

namespace pallinor {

struct AccessibilityDisplayOptions {
    bool increaseContrast = false;
    bool differentiateWithoutColor = false;
    bool reduceTransparency = false;
    bool operator==(const AccessibilityDisplayOptions&) const = default;
};

class AccessibilityDisplayOptionsSource {
public:
    virtual ~AccessibilityDisplayOptionsSource() = default;
    // The options as they are now.
    virtual AccessibilityDisplayOptions read() const = 0;
};

class NoAccessibilityDisplayOptions final : public AccessibilityDisplayOptionsSource {
public:
    AccessibilityDisplayOptions read() const override;
};

} // namespace pallinor
