// SampleDownloadCard: the Get Started page's "Sample Container Files" card: the sample's repository address (a
// press copies it to the clipboard, replacing what was there), the download's progress, its error, the folder a
// download filled with the steps that follow, and the download button, disabled while a download runs. The
// download itself is AppState's. Main thread only.
//   page->addWidget(new SampleDownloadCard(state, page));
#pragma once

#include "app/ui/settings/RoundedPanel.h"

class QLabel;
class QPushButton;

namespace pallinor {

class AppState;

class SampleDownloadCard : public RoundedPanel {
    Q_OBJECT

public:
    SampleDownloadCard(AppState& state, QWidget* parent);

private:
    QWidget* downloadedBlock();
    void sync();

    AppState& state_;
    QWidget* progress_;
    QLabel* error_;
    QWidget* downloaded_;
    QLabel* folder_;
    QWidget* steps_;
    QLabel* dockerfileStep_;
    QLabel* contextStep_;
    QPushButton* download_;
    QPushButton* openImages_;
};

} // namespace pallinor
