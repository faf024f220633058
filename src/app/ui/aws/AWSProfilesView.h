// AWSProfilesView: the AWS Profiles page: the profiles read from ~/.aws/config and ~/.aws/credentials, the selected
// one's summary (with the region a launch would fall back to), "Test Profile" with its error line and the identity it
// proved, "AWS SSO Login" for SSO profiles, the running credential servers, and the two sheets that add an assume-role
// profile and static credentials. Each time the page comes into view it rereads the profiles. Test Profile and SSO
// Login are disabled while the credential proxy is off (a notice says so); the add buttons never are. While a profile's
// test runs (the state keeps the mark, so a page built meanwhile shows it too), its Test Profile is disabled beside a
// busy bar, so one press runs one `aws`; another profile may be tested meanwhile. A test's failure shows only while
// its profile is still the selected one, and any change of the selection empties the error line. Everything goes
// through the state. Main thread only.
//   QWidget* page = new AWSProfilesView(state, centre);
#pragma once

#include "app/aws/AWSCredentialProxyRecord.h"
#include "app/aws/AWSRecords.h"

#include <QWidget>

#include <optional>
#include <string>
#include <utility>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;
class QVBoxLayout;

namespace pallinor {

class AppState;
class InlineErrorLabel;
class LabeledValueGrid;
class SheetBinding;

class AWSProfilesView : public QWidget {
    Q_OBJECT

public:
    explicit AWSProfilesView(AppState& state, QWidget* parent = nullptr);

    QPushButton* addCredentialsButton() const { return addCredentials_; }
    QPushButton* addProfileButton() const { return addProfile_; }
    QLabel* proxyNotice() const { return proxyNotice_; }
    QListWidget* profileList() const { return list_; }
    LabeledValueGrid* summaryGrid() const { return summary_; }
    QPushButton* testProfileButton() const { return testProfile_; }
    QWidget* testRunningIndicator() const { return testRunning_; }
    QPushButton* ssoLoginButton() const { return ssoLogin_; }
    InlineErrorLabel* testErrorLine() const { return testError_; }
    QWidget* identitySection() const { return identitySection_; }
    LabeledValueGrid* identityGrid() const { return identity_; }
    QLabel* noProfilesText() const { return noProfiles_; }
    QWidget* activeHelpersSection() const { return helpersSection_; }
    // The texts of the "Active Helpers" entries, two lines each.
    std::vector<std::pair<QString, QString>> activeHelperEntries() const;
    SheetBinding* addProfileSheet() const { return addProfileSheet_; }
    SheetBinding* addCredentialsSheet() const { return addCredentialsSheet_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeDetailColumn();
    void testProfile();
    void ssoLogin();
    void userSelected();
    void sync();
    void syncList();
    void syncDetail(const AWSProfile* selected);
    void syncHelpers();

    AppState& state_;
    bool showAddProfile_ = false;
    bool showAddCredentials_ = false;
    std::string testProfileError_;
    std::optional<std::string> lastSelectedName_;
    std::vector<AWSProfile> listed_;
    std::vector<AWSCredentialProxyRecord> helpersShown_;
    QPushButton* addCredentials_;
    QPushButton* addProfile_;
    QLabel* proxyNotice_;
    QListWidget* list_;
    QWidget* profileDetail_ = nullptr;
    LabeledValueGrid* summary_ = nullptr;
    QPushButton* testProfile_ = nullptr;
    QWidget* testRunning_ = nullptr;
    QPushButton* ssoLogin_ = nullptr;
    InlineErrorLabel* testError_ = nullptr;
    QWidget* identitySection_ = nullptr;
    LabeledValueGrid* identity_ = nullptr;
    QLabel* noProfiles_ = nullptr;
    QWidget* helpersSection_ = nullptr;
    QVBoxLayout* helperEntries_ = nullptr;
    SheetBinding* addProfileSheet_ = nullptr;
    SheetBinding* addCredentialsSheet_ = nullptr;
};

} // namespace pallinor
