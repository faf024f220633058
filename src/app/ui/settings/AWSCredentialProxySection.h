// AWSCredentialProxySection: the settings' "AWS Credential Proxy" section: the proxy's switch and, while it is
// on, the resolver mode, the aws executable with its version, Auto-detect and Browse, the default region and the
// account labels. Each change saves all the AWS settings at once (which also asks the executable for its version
// again); switching the proxy off moves the main window off a page it hid. "Default region" keeps its text,
// cursor and selection while it is typed in. Main thread only.
//   form->addWidget(new AWSCredentialProxySection(state, form));
#pragma once

#include "app/ui/kit/SectionBox.h"

#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace pallinor {

class AppState;
class PreferenceStatusRow;
class PreferenceValueRow;

class AWSCredentialProxySection : public SectionBox {
    Q_OBJECT

public:
    AWSCredentialProxySection(AppState& state, QWidget* parent);

private:
    void sync();
    void saveSettings();

    AppState& state_;
    QCheckBox* enabled_;
    QComboBox* resolverMode_;
    PreferenceStatusRow* cliPath_;
    PreferenceValueRow* version_;
    QLineEdit* defaultRegion_;
    std::vector<QWidget*> enabledRows_;
};

} // namespace pallinor
