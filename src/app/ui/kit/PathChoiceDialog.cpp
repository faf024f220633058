#include "app/ui/kit/PathChoiceDialog.h"

#include "app/ui/kit/FileDialogPresenter.h"

#include <QAbstractItemView>
#include <QAction>
#include <QEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QToolButton>

namespace pallinor {

namespace {

// The panel's lists delete the selected file on the Delete key whenever its model is writable; a chooser keeps
// the disk as it is, so the key goes nowhere.
class DeleteKeyBlocker : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->matches(QKeySequence::Delete) || key->key() == Qt::Key_Delete) {
                event->accept();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// New Folder stays where the request allows it; rename and delete never appear.
void limitChanges(QFileDialog* dialog, bool canCreateFolders) {
    if (!canCreateFolders) {
        // A read-only model offers no rename, delete or New Folder at all.
        dialog->setOption(QFileDialog::ReadOnly);
        if (auto* newFolder = dialog->findChild<QToolButton*>(QStringLiteral("newFolderButton"))) {
            newFolder->hide();
        }
        return;
    }
    for (const char* name : {"qt_rename_action", "qt_delete_action"}) {
        if (auto* action = dialog->findChild<QAction*>(QString::fromLatin1(name))) {
            action->setVisible(false);
            action->setEnabled(false);
        }
    }
    auto* blocker = new DeleteKeyBlocker(dialog);
    for (QAbstractItemView* view : dialog->findChildren<QAbstractItemView*>()) {
        view->installEventFilter(blocker);
    }
}

} // namespace

void showPathChoiceDialog(const PathChoiceRequest& request, PathChoiceAnswer answer) {
    QFileDialog* dialog = makeFileDialog(request.title, request.message);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    if (request.kind == PathChoiceRequest::Kind::folder) {
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
    } else {
        dialog->setFileMode(QFileDialog::ExistingFile);
    }
    dialog->setFilter(dialog->filter() | QDir::Hidden);
    if (request.startFolder) {
        dialog->setDirectory(QString::fromStdString(*request.startFolder));
    }
    limitChanges(dialog, request.canCreateFolders);
    openFileDialog(dialog, std::move(answer));
}

} // namespace pallinor
