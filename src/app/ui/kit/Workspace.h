// Workspace: the one way a screen hands something to the desktop: a web address to the browser, a folder to
// the file manager. The process-wide instance is the desktop's own (QDesktopServices, xdg-open here) unless a
// test replaces it to record what is opened, as the display-options source of the theme is replaced. No screen
// calls QDesktopServices itself. Main thread only.
//   workspace().openURL(QUrl("https://pallinor.example/feedback/"));
//   workspace().openFolder(logDirectory);
#pragma once

#include <QUrl>

#include <filesystem>
#include <memory>

namespace pallinor {

class Workspace {
public:
    virtual ~Workspace() = default;

    // False when the desktop could not open it.
    virtual bool openURL(const QUrl& url) = 0;
    // Opens a file manager window at the folder, with nothing selected.
    virtual bool openFolder(const std::filesystem::path& folder) = 0;
};

// The desktop's workspace, through QDesktopServices.
class DesktopWorkspace : public Workspace {
public:
    bool openURL(const QUrl& url) override;
    bool openFolder(const std::filesystem::path& folder) override;
};

Workspace& workspace();
// Replaces the process-wide instance; null restores the desktop's.
void setWorkspace(std::shared_ptr<Workspace> replacement);

} // namespace pallinor
