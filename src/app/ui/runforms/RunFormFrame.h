// layOutRunForm: the frame both run forms share: their sections in a scroll area that fills the form, then a bar
// with the hint on the left and the Run button on the right.
//   layOutRunForm(*this, makeSections(), hint_, run_, Qt::ScrollBarAsNeeded);
#pragma once

#include <Qt>

class QLabel;
class QPushButton;
class QWidget;

namespace pallinor {

void layOutRunForm(QWidget& form, QWidget* sections, QLabel* hint, QPushButton* run,
                   Qt::ScrollBarPolicy verticalScrollBar);

} // namespace pallinor
