// HelpWindow: the single window "help", titled "Pallinor Help"; at least 640 by 520, opened at 760 by 720. It
// follows the system's appearance, never the appearance setting. Main thread only.
//   auto* help = new HelpWindow;
//   help->show();
#pragma once

#include <QWidget>

namespace pallinor {

class HelpWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize minimumWindowSize{640, 520};
    static constexpr QSize defaultWindowSize{760, 720};

    explicit HelpWindow(QWidget* parent = nullptr);
};

} // namespace pallinor
