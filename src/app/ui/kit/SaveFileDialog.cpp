/*
 * Sets up a save dialog from the request and hands it to the shared presenter together with the
 * answer, which is moved on and not called here.
 */
#include "app/ui/kit/SaveFileDialog.h"

#include "app/ui/kit/FileDialogPresenter.h"

#include <QFileDialog>

namespace pallinor {

void showSaveFileDialog(const SaveFileRequest& request, SaveFileAnswer answer) {
    QFileDialog* dialog = makeFileDialog(request.title, request.message);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // AnyFile also accepts a name that does not exist yet.
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setLabelText(QFileDialog::Accept, QObject::tr("Save"));
    dialog->selectFile(QString::fromStdString(request.proposedFileName));
    openFileDialog(dialog, std::move(answer));
}

} // namespace pallinor
