#include "app/ui/kit/Sheet.h"

#include <QKeyEvent>
#include <QPushButton>

namespace pallinor {

Sheet::Sheet(QWidget* parent)
    : QDialog(parent) {
    setWindowModality(Qt::WindowModal);
    // A window of its own takes nothing from its parent by default: without this a sheet over a dark window stays
    // in the desktop's light palette, and keeps it when the appearance changes.
    setAttribute(Qt::WA_WindowPropagation);
}

void Sheet::setDefaultButton(QPushButton* button) {
    defaultButton_ = button;
    if (button) {
        button->setAutoDefault(false);
        button->setDefault(true);
    }
}

void Sheet::setCancelButton(QPushButton* button) {
    cancelButton_ = button;
    if (button) {
        button->setAutoDefault(false);
    }
}

void Sheet::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (defaultButton_ && defaultButton_->isEnabled() && defaultButton_->isVisible()) {
                defaultButton_->click();
            }
            event->accept();
            return;
        case Qt::Key_Escape:
            if (!cancelButton_) {
                reject();
            } else if (cancelButton_->isEnabled() && cancelButton_->isVisible()) {
                cancelButton_->click();
            }
            event->accept();
            return;
        default:
            break;
        }
    }
    QDialog::keyPressEvent(event);
}

void Sheet::showEvent(QShowEvent* event) {
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
    }
    QDialog::showEvent(event);
}

} // namespace pallinor
