/*
 * Covers the sheet that adds an assume-role profile to the AWS config. The form is filled by key
 * presses and the source profile picker; the tests watch when Create is offered, then press it and
 * compare the files, the alert and the selected profile. Creation depends on the files being
 * unchanged since the state read them, so the files are written before makeAWSState(), and a later
 * rewrite stands for an outside change.
 */
#include "AWSScreensTest.h"

#include "app/ui/aws/AWSProfileNewView.h"
#include "app/ui/kit/InlineErrorLabel.h"
#include "app/ui/kit/ValuePicker.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <thread>

namespace pallinor::test {
namespace {

class AWSProfileNewViewTest : public AWSScreensTest {
protected:
    // Showing the window and waiting for the sheet come before any key press, because the
    // visibility checks hold only for a sheet on screen.
    AWSProfileNewView* openSheet() {
        auto* sheet = new AWSProfileNewView(*state, window.get());
        show(new QWidget);
        sheet->open();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet));
        return sheet;
    }
    // Callers need a profile named base in the AWS files before the state is made, or the picker
    // has nothing to choose. An empty name types nothing and leaves the field as it is.
    static void fill(AWSProfileNewView* sheet, const QString& name, const QString& roleArn) {
        QTest::keyClicks(sheet->nameField(), name);
        QTest::keyClicks(sheet->roleArnField(), roleArn);
        choose(sheet->sourceProfilePicker(), QStringLiteral("base"));
    }
};

TEST_F(AWSProfileNewViewTest, CreateIsOfferedForACompleteFormWhileTheStateIsNotLoading) {
    writeAWSFile("credentials", "[base]\naws_access_key_id = A\naws_secret_access_key = S\n");
    makeAWSState();
    AWSProfileNewView* sheet = openSheet();
    EXPECT_FALSE(sheet->createButton()->isEnabled());
    EXPECT_FALSE(sheet->nameMessage()->isVisible());
    EXPECT_EQ(sheet->outputPicker()->currentText(), "json");
    EXPECT_EQ(sheet->regionPicker()->currentText(), "Choose a region…");
    EXPECT_EQ(sheet->regionPicker()->count(), 34);
    EXPECT_FALSE(sheet->noProfilesNotice()->isVisible());

    QTest::keyClicks(sheet->nameField(), "   ");
    EXPECT_EQ(sheet->nameMessage()->text(), "Profile name cannot be empty");
    // Three presses remove the three blanks. The field is then truly empty, which takes the
    // message away but still does not offer Create.
    for (int deleted = 0; deleted < 3; ++deleted) {
        QTest::keyClick(sheet->nameField(), Qt::Key_Backspace);
    }
    EXPECT_FALSE(sheet->nameMessage()->isVisible());
    EXPECT_FALSE(sheet->createButton()->isEnabled());
    fill(sheet, "dev-admin", "arn:aws:iam::123456789012:role/Admin");
    EXPECT_TRUE(sheet->createButton()->isEnabled());

    QTest::keyClicks(sheet->durationField(), "899");
    EXPECT_EQ(sheet->durationMessage()->text(), "Must be a number between 900 and 43200");
    EXPECT_FALSE(sheet->createButton()->isEnabled());
    // One Backspace turns 899 into 89, and the two zeros make it 8900, which lies within 900 to
    // 43200.
    QTest::keyClick(sheet->durationField(), Qt::Key_Backspace);
    QTest::keyClicks(sheet->durationField(), "00");
    EXPECT_TRUE(sheet->createButton()->isEnabled());

    // The form is still complete here, so the loading state alone takes Create away. Return must
    // not get round that, hence the check that the config stays empty.
    state->setIsLoading(true);
    EXPECT_FALSE(sheet->createButton()->isEnabled());
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(readAWSFile("config"), "");
}

TEST_F(AWSProfileNewViewTest, WithoutProfilesTheSourcePickerGivesWayToANotice) {
    makeAWSState();
    AWSProfileNewView* sheet = openSheet();
    EXPECT_TRUE(sheet->noProfilesNotice()->isVisible());
    EXPECT_EQ(sheet->noProfilesNotice()->text(), "No existing AWS profiles found. Add one to ~/.aws/config first.");
    EXPECT_FALSE(sheet->sourceProfilePicker()->isVisible());
    // Name and role are both valid, which leaves the missing source profile as the one reason
    // Create stays off.
    QTest::keyClicks(sheet->nameField(), "dev-admin");
    QTest::keyClicks(sheet->roleArnField(), "arn:aws:iam::123456789012:role/Admin");
    EXPECT_FALSE(sheet->createButton()->isEnabled());
}

TEST_F(AWSProfileNewViewTest, ACreatedProfileIsReadBackByTheRealAWSAndSelected) {
    // No config file at the refresh and none at Create: no change, and the store makes the file.
    writeAWSFile("credentials", "[base]\naws_access_key_id = A\naws_secret_access_key = S\n");
    makeAWSState();
    AWSProfileNewView* sheet = openSheet();
    QPointer<AWSProfileNewView> alive(sheet);
    // The name is typed with blanks around it, and the profile is later found as "dev-admin".
    fill(sheet, " dev-admin ", "arn:aws:iam::123456789012:role/Admin");
    sheet->advancedToggle()->click();
    QTest::keyClicks(sheet->durationField(), "3600");
    // Only blanks in an optional field count as not filled in: no mfa_serial line may reach the
    // config.
    QTest::keyClicks(sheet->mfaSerialField(), "   ");
    QTest::keyClick(sheet, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_FALSE(alive && alive->isVisible());
    EXPECT_EQ(takeAlert(), "");

    EXPECT_EQ(state->selectedAWSProfileName(), "dev-admin");
    // Reading the values back through the AWS CLI shows that the written file is valid for the
    // tool that will use it, which a plain text search would not.
    EXPECT_EQ(realAWS({"configure", "get", "role_arn", "--profile", "dev-admin"}),
              "arn:aws:iam::123456789012:role/Admin");
    EXPECT_EQ(realAWS({"configure", "get", "duration_seconds", "--profile", "dev-admin"}), "3600");
    EXPECT_NE(realAWS({"configure", "list-profiles"}).find("dev-admin"), std::string::npos);
    const std::string config = readAWSFile("config");
    EXPECT_EQ(config.find("mfa_serial"), std::string::npos);
    // No region was picked, so none is written. The output line is there without any choice
    // because the picker starts on json.
    EXPECT_EQ(config.find("region"), std::string::npos);
    EXPECT_NE(config.find("output = json"), std::string::npos);
}

TEST_F(AWSProfileNewViewTest, AFileChangedSinceTheRefreshIsNeverWrittenAndTheConfigIsNamedFirst) {
    // The two flags say which file is rewritten behind the open sheet. With both set, the alert
    // still names the config alone.
    struct ChangeCase {
        const char* name;
        bool config;
        bool credentials;
        std::string alert;
    };
    const ChangeCase cases[] = {
        {"config", true, false, "Error: ~/.aws/config has changed. Perform refresh."},
        {"credentials", false, true, "Error: ~/.aws/credentials has changed. Perform refresh."},
        {"both", true, true, "Error: ~/.aws/config has changed. Perform refresh."},
    };
    for (const ChangeCase& row : cases) {
        SCOPED_TRACE(row.name);
        writeAWSFile("config", "[profile base]\nregion = eu-west-1\n");
        writeAWSFile("credentials", "[base]\naws_access_key_id = A\naws_secret_access_key = S\n");
        makeAWSState();
        AWSProfileNewView* sheet = openSheet();
        QPointer<AWSProfileNewView> alive(sheet);
        fill(sheet, "dev-admin", "arn:aws:iam::123456789012:role/Admin");
        // Coarse file clocks: wait until a rewrite gets a new date.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Both new texts have the same length as the old ones (eu-west-1 becomes eu-west-2, A
        // becomes B), so file size alone cannot give the change away.
        const std::string config = "[profile base]\nregion = eu-west-2\n";
        const std::string credentials = "[base]\naws_access_key_id = B\naws_secret_access_key = S\n";
        if (row.config) {
            writeAWSFile("config", config);
        }
        if (row.credentials) {
            writeAWSFile("credentials", credentials);
        }
        sheet->createButton()->click();
        QCoreApplication::processEvents();
        EXPECT_EQ(takeAlert(), row.alert);
        // The sheet closes although nothing was created; the alert tells the user to refresh.
        EXPECT_FALSE(alive && alive->isVisible());
        EXPECT_EQ(readAWSFile("config").find("dev-admin"), std::string::npos);
        // Window and sheet go before the state they refer to. The next row then needs a new window
        // with its own layout, since openSheet() uses it as the parent.
        window.reset();
        state.reset();
        window = std::make_unique<QWidget>();
        new QVBoxLayout(window.get());
    }
}

TEST_F(AWSProfileNewViewTest, APastedLineBreakInTheNameIsRefusedByTheStoreWithNothingWritten) {
    writeAWSFile("credentials", "[base]\naws_access_key_id = A\naws_secret_access_key = S\n");
    makeAWSState();
    AWSProfileNewView* sheet = openSheet();
    // The line break sits inside the name, where trimming the ends cannot remove it. The form
    // raises no objection and offers Create, so the refusal has to come from the store.
    sheet->nameField()->insert(QStringLiteral("dev\nadmin"));
    sheet->nameField()->textEdited(sheet->nameField()->text());
    // The empty name keeps the inserted text in place; this call adds only the role and the source
    // profile.
    fill(sheet, "", "arn:aws:iam::123456789012:role/Admin");
    ASSERT_TRUE(sheet->createButton()->isEnabled());
    sheet->createButton()->click();
    EXPECT_EQ(takeAlert().rfind("Could Not Add AWS Profile: ", 0), 0u);
    EXPECT_EQ(readAWSFile("config"), "");
    // The selection stays on base, as a profile that was not written must not become the selected
    // one.
    EXPECT_EQ(state->selectedAWSProfileName(), "base");
}

} // namespace
} // namespace pallinor::test
