/*
 * Remembers column widths per page in a map backed by the user defaults. Reads try the map first,
 * then the defaults; setWidth compares against that same current value before it changes anything.
 * Both go through storageKey, so they agree on the key.
 */
#include "app/model/SplitViewWidthStore.h"

#include <cmath>
#include <optional>

namespace pallinor {

std::string_view rawValue(SplitColumnWidth column) {
    return column == SplitColumnWidth::sidebar ? "sidebar" : "detail";
}

SplitViewWidthStore::SplitViewWidthStore(UserDefaults& userDefaults)
    : userDefaults_(userDefaults) {}

std::string SplitViewWidthStore::storageKey(SidebarItem page, SplitColumnWidth column) {
    std::string key = "savedSplitWidth.";
    key += rawValue(page);
    key += '.';
    key += rawValue(column);
    return key;
}

double SplitViewWidthStore::width(SidebarItem page, SplitColumnWidth column, double defaultWidth) const {
    const std::string key = storageKey(page, column);
    if (const auto cached = widths_.find(key); cached != widths_.end()) {
        return cached->second;
    }
    // The fallback is not cached, so a later call may pass another default.
    return userDefaults_.getDouble(key).value_or(defaultWidth);
}

void SplitViewWidthStore::setWidth(double newWidth, SidebarItem page, SplitColumnWidth column) {
    if (!std::isfinite(newWidth) || newWidth <= 0.0) {
        return;
    }
    // std::round takes halves away from zero, so 250.25 becomes 250.5.
    const double rounded = std::round(newWidth * 2.0) / 2.0;
    const std::string key = storageKey(page, column);
    std::optional<double> current;
    if (const auto cached = widths_.find(key); cached != widths_.end()) {
        current = cached->second;
    } else {
        current = userDefaults_.getDouble(key);
    }
    // From 300, a drag to 300.7 rounds to 300.5 and is dropped, while 300.9 rounds to 301 and is
    // kept.
    if (current && std::abs(*current - rounded) < 1.0) {
        return;
    }
    // Updated before the observers are told, so an observer that calls width() already gets the
    // new value.
    widths_[key] = rounded;
    observers_.notify();
    userDefaults_.setDouble(key, rounded);
}

} // namespace pallinor
