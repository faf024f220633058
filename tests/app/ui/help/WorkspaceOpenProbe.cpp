// Opens a web address and a folder through the desktop's Workspace, on whatever display it is given, then exits:
// the real path of QDesktopServices (xdg-open) for the test that runs it under a private X server.
#include "app/ui/kit/Workspace.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 3) {
        return 2;
    }
    pallinor::DesktopWorkspace workspace;
    const bool opened = workspace.openURL(QUrl(QString::fromLocal8Bit(argv[1]))) &&
                        workspace.openFolder(QString::fromLocal8Bit(argv[2]).toStdString());
    return opened ? 0 : 1;
}
