// StyledLabel: the fixed texts of the environment screens (titles, headlines, captions, hints): plain text in one
// of the text styles, in the secondary colour when asked. Main thread only.
//   layout->addWidget(makeStyledLabel(QStringLiteral("Env name"), TextStyle::caption, header, {.secondary = true}));
#pragma once

#include "app/ui/kit/TextStyles.h"

#include <QString>

class QLabel;
class QWidget;

namespace pallinor {

struct LabelLook {
    TextStyleVariant variant{};
    bool secondary = false;
};

QLabel* makeStyledLabel(const QString& text, TextStyle style, QWidget* parent, LabelLook look = {});

} // namespace pallinor
