// AccessibilityDisplayOptions: the accessibility settings of the desktop that the screens follow: the three display
// options the theme takes its colours from, and reduce motion, which drops animations and transient cues. Where
// they come from is a source: the application reads the desktop's settings portal, and NoAccessibilityDisplayOptions,
// every option off, stands where no portal answers and in tests.
// A source is read on the main thread each time a theme is built or a cue is shown; a read never blocks.
//   NoAccessibilityDisplayOptions none;
//   AccessibleTheme theme = AccessibleTheme::current(none, ColorScheme::dark);
#pragma once

namespace pallinor {

struct AccessibilityDisplayOptions {
    bool increaseContrast = false;
    bool differentiateWithoutColor = false;
    bool reduceTransparency = false;
    bool reduceMotion = false;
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
