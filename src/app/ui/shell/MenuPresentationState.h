// MenuPresentationState: the sheet a menu command asks the main windows to show ("about", "acknowledgements" or
// "clearBuildLogs"); every main window shows it while it is set and clears it when its sheet is closed. Owned by
// the application object. Main thread only.
//   menuState.setActiveSheet(MenuPresentationState::Sheet::about);
#pragma once

#include <QObject>

#include <optional>
#include <string_view>

namespace pallinor {

class MenuPresentationState : public QObject {
    Q_OBJECT

public:
    enum class Sheet { about, acknowledgements, clearBuildLogs };

    static std::string_view rawValue(Sheet sheet);
    // Nothing for any other text.
    static std::optional<Sheet> sheet(std::string_view rawValue);

    explicit MenuPresentationState(QObject* parent = nullptr);

    const std::optional<Sheet>& activeSheet() const { return activeSheet_; }
    void setActiveSheet(std::optional<Sheet> sheet);

signals:
    void activeSheetChanged();

private:
    std::optional<Sheet> activeSheet_;
};

} // namespace pallinor
