/*
 * Keeps one shared Workspace, made as the desktop's on first use, and forwards the desktop's
 * opening of addresses and folders to QDesktopServices.
 */
#include "app/ui/kit/Workspace.h"

#include <QDesktopServices>
#include <QString>

#include <utility>

namespace pallinor {

namespace {

std::shared_ptr<Workspace>& instance() {
    static std::shared_ptr<Workspace> current = std::make_shared<DesktopWorkspace>();
    return current;
}

} // namespace

bool DesktopWorkspace::openURL(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

bool DesktopWorkspace::openFolder(const std::filesystem::path& folder) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
}

// Do not keep the reference across setWorkspace, which drops this owner of the instance.
Workspace& workspace() {
    return *instance();
}

void setWorkspace(std::shared_ptr<Workspace> replacement) {
    instance() = replacement ? std::move(replacement) : std::make_shared<DesktopWorkspace>();
}

} // namespace pallinor
