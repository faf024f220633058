// SplitViewWidthStore, SplitColumnWidth: the widths the user dragged the main window's sidebar and detail
// columns to, per sidebar page, kept in the user defaults under "savedSplitWidth.<page>.<column>" as doubles
// so each page reopens at the widths it was left with. Confined to the main thread; the user defaults it is
// given must outlive it. Small drags (under 1 point, after rounding to half points) write nothing.
//   SplitViewWidthStore store(defaults);
//   store.setWidth(301.2, SidebarItem::containers, SplitColumnWidth::detail);   // stores 301.0
//   store.width(SidebarItem::containers, SplitColumnWidth::detail, 280.0);      // 301.0
#pragma once

#include "app/model/ChangeObservers.h"
#include "app/model/SidebarItem.h"
#include "app/settings/UserDefaults.h"

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace pallinor {

enum class SplitColumnWidth { sidebar, detail };

// "sidebar", "detail": the text used in keys.
std::string_view rawValue(SplitColumnWidth column);

class SplitViewWidthStore {
public:
    explicit SplitViewWidthStore(UserDefaults& userDefaults);
    SplitViewWidthStore(const SplitViewWidthStore&) = delete;
    SplitViewWidthStore& operator=(const SplitViewWidthStore&) = delete;

    // "savedSplitWidth." + the page's raw text + "." + the column's text.
    static std::string storageKey(SidebarItem page, SplitColumnWidth column);

    // The width set in this run, else the one stored, else `defaultWidth`.
    double width(SidebarItem page, SplitColumnWidth column, double defaultWidth) const;
    // Ignores widths that are not finite and positive; rounds to the nearest half point and stores it unless
    // it is within 1 point of the current width.
    void setWidth(double newWidth, SidebarItem page, SplitColumnWidth column);

    // The widths set in this run, by storage key; the observers are told after each change.
    const std::map<std::string, double>& widths() const { return widths_; }
    ChangeObservers<>& observers() { return observers_; }

private:
    std::map<std::string, double> widths_;
    UserDefaults& userDefaults_;
    ChangeObservers<> observers_;
};

} // namespace pallinor

template<>
struct std::hash<pallinor::SplitColumnWidth> {
    std::size_t operator()(pallinor::SplitColumnWidth column) const noexcept {
        return std::hash<std::string_view>{}(pallinor::rawValue(column));
    }
};
