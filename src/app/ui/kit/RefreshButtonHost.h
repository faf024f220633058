// RefreshButtonHost: a page whose first row has room at its trailing end for the window's Refresh button. The
// centre column places the button there instead of in a row of its own above the page, so a page whose first row
// may hold nothing else (the controls of a selection, hidden while nothing is selected) shows no empty band.
// Main thread only; the host's row takes ownership of the button.
//   if (auto* host = dynamic_cast<RefreshButtonHost*>(page)) host->placeRefreshButton(refresh);
#pragma once

class QPushButton;

namespace pallinor {

class RefreshButtonHost {
public:
    virtual void placeRefreshButton(QPushButton* button) = 0;

protected:
    ~RefreshButtonHost() = default;
};

} // namespace pallinor
