#include "app/ui/kit/SaveFileDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>

#include <memory>

namespace pallinor {

void showSaveFileDialog(const SaveFileRequest& request, SaveFileAnswer answer) {
    auto* dialog = new QFileDialog(QApplication::activeWindow(), QString::fromStdString(request.title));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setLabelText(QFileDialog::Accept, QObject::tr("Save"));
    // Qt's own dialog, whose grid can take the request's message under the file fields.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout())) {
        grid->addWidget(new QLabel(QString::fromStdString(request.message), dialog), grid->rowCount(), 0, 1, -1);
    }
    dialog->selectFile(QString::fromStdString(request.proposedFileName));
    // finished() comes once however the dialog closes, so the answer is given exactly once.
    auto pending = std::make_shared<SaveFileAnswer>(std::move(answer));
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, pending](int result) {
        const QStringList chosen = dialog->selectedFiles();
        if (result == QDialog::Accepted && !chosen.isEmpty()) {
            (*pending)(chosen.front().toStdString());
        } else {
            (*pending)(std::nullopt);
        }
    });
    dialog->open();
}

} // namespace pallinor
