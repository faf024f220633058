/*
 * Maps each sheet to its raw text and back through one table, and holds the sheet being asked for.
 * A change is stored first and then announced, so a slot that reads the state back sees the new
 * sheet.
 */
#include "app/ui/shell/MenuPresentationState.h"

#include <array>
#include <utility>

namespace pallinor {

namespace {

constexpr std::array<std::pair<MenuPresentationState::Sheet, std::string_view>, 3> rawValues{{
    {MenuPresentationState::Sheet::about, "about"},
    {MenuPresentationState::Sheet::acknowledgements, "acknowledgements"},
    {MenuPresentationState::Sheet::clearBuildLogs, "clearBuildLogs"},
}};

} // namespace

std::string_view MenuPresentationState::rawValue(Sheet sheet) {
    for (const auto& [candidate, raw] : rawValues) {
        if (candidate == sheet) {
            return raw;
        }
    }
    return {};
}

std::optional<MenuPresentationState::Sheet> MenuPresentationState::sheet(std::string_view rawValue) {
    for (const auto& [candidate, raw] : rawValues) {
        if (raw == rawValue) {
            return candidate;
        }
    }
    return std::nullopt;
}

MenuPresentationState::MenuPresentationState(QObject* parent)
    : QObject(parent) {}

void MenuPresentationState::setActiveSheet(std::optional<Sheet> sheet) {
    // Setting the same sheet again, or clearing when none is set, sends no signal; when several
    // windows clear in turn, only the first is announced.
    if (sheet == activeSheet_) {
        return;
    }
    activeSheet_ = sheet;
    emit activeSheetChanged();
}

} // namespace pallinor
