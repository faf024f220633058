/*
 * makeFileDialog builds the dialog without showing it, so a caller can still set its mode before
 * openFileDialog connects the answer and opens it.
 */
#include "app/ui/kit/FileDialogPresenter.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMainWindow>

#include <memory>

namespace pallinor {

QWidget* fileDialogParent() {
    if (QWidget* active = QApplication::activeWindow()) {
        return active;
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow*>(window) && window->isVisible()) {
            return window;
        }
    }
    return nullptr;
}

QFileDialog* makeFileDialog(const std::string& title, const std::string& message) {
    auto* dialog = new QFileDialog(fileDialogParent(), QString::fromStdString(title));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    // Set before layout() is read below: Qt's own dialog has the grid that takes the message,
    // which a native panel lacks. Without a grid the message is left out.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout())) {
        auto* label = new QLabel(QString::fromStdString(message), dialog);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        // rowCount() is the first row past the existing ones, so a grid with rows 0 to 3 gets the
        // message in row 4; the column span of -1 carries it to the right edge.
        grid->addWidget(label, grid->rowCount(), 0, 1, -1);
    }
    return dialog;
}

void openFileDialog(QFileDialog* dialog, PromptAnswer answer) {
    // finished() comes once however the dialog closes, so the answer is given exactly once.
    auto pending = std::make_shared<PromptAnswer>(std::move(answer));
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, pending](int result) {
        const QStringList chosen = dialog->selectedFiles();
        // Accepting with nothing selected counts as cancelling, which also keeps front() off an
        // empty list.
        if (result == QDialog::Accepted && !chosen.isEmpty()) {
            (*pending)(chosen.front().toStdString());
        } else {
            (*pending)(std::nullopt);
        }
    });
    dialog->open();
}

} // namespace pallinor
