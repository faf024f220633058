/*
 * Drives the sheet that adds a static AWS profile, from typed keys through verification to the
 * credentials file. Text goes in as key presses, so the inline messages and the Create button
 * follow it as they would for a user. The tests then let the check finish with drainScreens(),
 * take the alert and read the files back. AWS files are written and replies registered before the
 * state is made, and the state exists before the sheet that refers to it.
 */
#include "AWSScreensTest.h"

#include "app/ui/aws/AWSCredentialsNewView.h"
#include "app/ui/aws/AWSProfilesView.h"
#include "app/ui/aws/LabeledValueGrid.h"
#include "app/ui/kit/InlineErrorLabel.h"
#include "app/ui/kit/SheetBinding.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace pallinor::test {
namespace {

class AWSCredentialsNewViewTest : public AWSScreensTest {
protected:
    // The sheet takes the test window as parent, so it goes away with that window at the latest.
    // The wait matters because the tests send keys and ask isVisible() right afterwards.
    AWSCredentialsNewView* openSheet() {
        auto* sheet = new AWSCredentialsNewView(*state, window.get());
        show(new QWidget);
        sheet->open();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet));
        return sheet;
    }
    // The blanks around the key id are part of the input: the success test reads it back as
    // AKIAEXAMPLE without them.
    static void fill(AWSCredentialsNewView* sheet) {
        QTest::keyClicks(sheet->nameField(), "dev-static");
        QTest::keyClicks(sheet->accessKeyIdField(), " AKIAEXAMPLE ");
        QTest::keyClicks(sheet->secretAccessKeyField(), "s3cr3t/KEY");
    }
};

TEST_F(AWSCredentialsNewViewTest, CreateIsOfferedOnceNameAndBothKeysHoldTextAndNoMessageShows) {
    writeAWSFile("config", "[profile dev]\n");
    makeAWSState();
    AWSCredentialsNewView* sheet = openSheet();
    EXPECT_FALSE(sheet->createButton()->isEnabled());
    EXPECT_FALSE(sheet->progressRow()->isVisible());
    EXPECT_EQ(sheet->secretAccessKeyField()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(sheet->sessionTokenField()->echoMode(), QLineEdit::Password);

    // The typed blanks do not hide the clash: " dev " is compared as "dev", which the config
    // already holds.
    QTest::keyClicks(sheet->nameField(), " dev ");
    EXPECT_EQ(sheet->nameMessage()->text(), "A profile with this name already exists");
    sheet->nameField()->clear();
    QTest::keyClicks(sheet->nameField(), "dev-static");
    EXPECT_FALSE(sheet->nameMessage()->isVisible());
    QTest::keyClicks(sheet->accessKeyIdField(), "AKIA");
    // A single blank is refused, yet stays in the field: typing x next makes the text " x", which
    // passes since it is no longer only white space.
    QTest::keyClicks(sheet->secretAccessKeyField(), " ");
    EXPECT_EQ(sheet->secretAccessKeyMessage()->text(), "aws_secret_access_key cannot be empty");
    EXPECT_FALSE(sheet->createButton()->isEnabled());
    QTest::keyClicks(sheet->secretAccessKeyField(), "x");
    EXPECT_FALSE(sheet->secretAccessKeyMessage()->isVisible());
    EXPECT_TRUE(sheet->createButton()->isEnabled());
}

TEST_F(AWSCredentialsNewViewTest, WhileTheKeysAreCheckedTheSheetCannotBeLeftAndASuccessCloses) {
    fakeAWS.reply({"sts", "get-caller-identity"},
                  R"({"Account":"123456789012","Arn":"arn:aws:iam::123456789012:user/x"})", 0, "", 800);
    makeAWSState(fakeAWS.path());
    // Opened from the page, which then shows what the verification proved.
    auto* page = new AWSProfilesView(*state);
    show(page);
    page->addCredentialsButton()->click();
    auto* sheet = qobject_cast<AWSCredentialsNewView*>(page->addCredentialsSheet()->sheet());
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    // Closing may delete the sheet. The QPointer turns null in that case, so the later check holds
    // for a hidden sheet as well as a deleted one.
    QPointer<AWSCredentialsNewView> alive(sheet);
    fill(sheet);
    // A token of only blanks counts as none: the end of the test finds it neither in the
    // credentials file nor in the environment of the check.
    QTest::keyClicks(sheet->sessionTokenField(), "   ");
    QTest::keyClick(sheet, Qt::Key_Return);
    ASSERT_TRUE(sheet->isCreating());
    EXPECT_TRUE(sheet->progressRow()->isVisible());
    EXPECT_FALSE(sheet->cancelButton()->isEnabled());
    EXPECT_FALSE(sheet->createButton()->isEnabled());
    // Escape, a second Return and a direct reject() all arrive while the check runs, and none of
    // them may close the sheet.
    QTest::keyClick(sheet, Qt::Key_Escape);
    QTest::keyClick(sheet, Qt::Key_Return);
    sheet->reject();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(sheet->nameField()->isEnabled()); // the fields stay editable

    drainScreens();
    EXPECT_FALSE(alive && alive->isVisible());
    EXPECT_EQ(takeAlert(), "");
    EXPECT_EQ(page->addCredentialsSheet()->sheet(), nullptr);
    EXPECT_EQ(state->selectedAWSProfileName(), "dev-static");
    ASSERT_TRUE(page->identitySection()->isVisible());
    EXPECT_EQ(page->identityGrid()->value(0), "123456789012");
    EXPECT_EQ(page->identityGrid()->value(1), "Unlabeled");
    EXPECT_EQ(page->identityGrid()->value(3), "Unknown");
    EXPECT_EQ(realAWS({"configure", "get", "aws_access_key_id", "--profile", "dev-static"}), "AKIAEXAMPLE");
    EXPECT_EQ(readAWSFile("credentials").find("aws_session_token"), std::string::npos);

    // One check, and the keys reached it through its environment only.
    const std::vector<FakeAWSCommand::Call> calls = fakeAWS.calls();
    // The command word is the second argument, so shorter calls are skipped before it is read.
    const auto check = std::ranges::find_if(calls, [](const FakeAWSCommand::Call& call) {
        return call.arguments.size() > 1 && call.arguments[1] == "get-caller-identity";
    });
    ASSERT_NE(check, calls.end());
    // Searching for part of each value also catches a key joined to other text, such as an option
    // written as name=value.
    for (const std::string& argument : check->arguments) {
        EXPECT_EQ(argument.find("AKIAEXAMPLE"), std::string::npos);
        EXPECT_EQ(argument.find("s3cr3t"), std::string::npos);
    }
    EXPECT_EQ(check->environment.value("AWS_SECRET_ACCESS_KEY", ""), "s3cr3t/KEY");
    EXPECT_FALSE(check->environment.contains("AWS_SESSION_TOKEN"));
}

TEST_F(AWSCredentialsNewViewTest, RefusedKeysKeepTheFormAndOnlyAKeyEditClearsTheVerificationLine) {
    makeAWSState(); // the real aws, whose request goes to a closed loopback port
    AWSCredentialsNewView* sheet = openSheet();
    fill(sheet);
    sheet->createButton()->click();
    drainScreens();
    // rfind with start position 0 can match only at the beginning, so a result of 0 means the
    // alert starts with this prefix; the rest of the text is left open.
    EXPECT_EQ(takeAlert().rfind("Could Not Add AWS Credentials: ", 0), 0u);
    ASSERT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->verificationMessage()->text(), "credentials failed to verify");
    EXPECT_TRUE(sheet->verificationMessage()->isVisible());
    EXPECT_EQ(sheet->secretAccessKeyField()->text(), "s3cr3t/KEY");
    // Refused keys leave the file empty, while the form keeps the typed secret for another try.
    EXPECT_EQ(readAWSFile("credentials"), "");

    // The verdict was about the keys, so a new name leaves it standing; the first change to the
    // secret makes it out of date.
    QTest::keyClicks(sheet->nameField(), "2");
    EXPECT_TRUE(sheet->verificationMessage()->isVisible());
    QTest::keyClicks(sheet->secretAccessKeyField(), "2");
    EXPECT_FALSE(sheet->verificationMessage()->isVisible());
    EXPECT_TRUE(sheet->createButton()->isEnabled());
}

} // namespace
} // namespace pallinor::test
